#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "rest/RestRouter.h"
#include "support/LogCapture.h"
#include "support/ProgramProcess.h"
#include "support/ScratchFolder.h"

namespace pryden::shared {
namespace {

using namespace std::chrono_literals;
using kalvo::test::answerWith;
using kalvo::test::HttpConnection;
using kalvo::test::HttpReply;
using kalvo::test::ListenerFixture;
using kalvo::test::RequestSpec;
using kalvo::test::ScriptedEndpoint;
using quillo::logging::Level;
using Clock = std::chrono::steady_clock;

std::function<void(RestRouter&)> pingRoute(std::shared_ptr<std::atomic<int>> calls = nullptr) {
  return [calls](RestRouter& router) {
    router.addRoute(RestRoute(u"/pryden/v1/ping"), std::make_unique<ScriptedEndpoint>(answerWith(200, "pong"), calls));
  };
}

std::string pingHead(std::uint16_t port) { return "GET /pryden/v1/ping HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(HttpTransportTest, HeadsPastTheirLimitsAreRefusedAndTheirConnectionsClosed) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  ListenerFixture server(pingRoute(calls));
  std::string manyFields;
  for (int i = 0; i < 101; ++i) {
    manyFields += "X-Field-" + std::to_string(i) + ": 1\r\n";
  }
  const struct {
    const char* name;
    std::string text;
    int status;
    const char* reason;
  } cases[] = {
      {"a header line of a mebibyte", pingHead(server.port()) + "X-Long: " + std::string(1 << 20, 'a') + "\r\n\r\n", 431,
       "[REST] refused request whose header is longer than 65536 bytes"},
      {"a target of a mebibyte", "GET /pryden/v1/" + std::string(1 << 20, 'p') + " HTTP/1.1\r\n\r\n", 431,
       "[REST] refused request whose header is longer than 65536 bytes"},
      {"more fields than allowed", pingHead(server.port()) + manyFields + "\r\n", 431,
       "[REST] refused request with 102 header fields, more than the 100 allowed"},
      {"not HTTP", "HELLO\r\n\r\n", 400, "[REST] refused malformed request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture log;
    HttpConnection connection(server.port());
    const auto start = Clock::now();
    // The refusal may come while the head is still being sent.
    (void)connection.send(c.text);
    const HttpReply reply = connection.read();
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.header("connection"), "close");
    EXPECT_TRUE(connection.waitClosed(5000));
    EXPECT_LT(secondsSince(start), 5.0);
    EXPECT_TRUE(log.contains(Level::Warning, c.reason)) << log.text();
  }
  EXPECT_EQ(*calls, 0);
  EXPECT_EQ(server.send({"GET", "/pryden/v1/ping"}).body, "pong");
}

TEST(HttpTransportTest, StalledHeadsAndIdleConnectionsEndAfterTheirTimeOuts) {
  RestListenerOptions options;
  options.http.headerTimeout = 300ms;
  options.http.idleTimeout = 400ms;
  ListenerFixture server(pingRoute(), options);
  {
    kalvo::test::LogCapture log;
    HttpConnection stalled(server.port());
    ASSERT_TRUE(stalled.send(pingHead(server.port())));
    const auto start = Clock::now();
    EXPECT_EQ(stalled.read().status, 408);
    EXPECT_GE(secondsSince(start), 0.25);
    EXPECT_TRUE(stalled.waitClosed(5000));
    EXPECT_TRUE(log.contains(Level::Warning, "[REST] request header not complete within 300 ms; answered 408"));
  }
  {
    // Connected, never a byte: closed without an answer.
    HttpConnection silent(server.port());
    const auto start = Clock::now();
    EXPECT_TRUE(silent.waitClosed(5000));
    EXPECT_GE(secondsSince(start), 0.25);
  }
  {
    HttpConnection keptAlive(server.port());
    ASSERT_TRUE(keptAlive.send(pingHead(server.port()) + "\r\n"));
    EXPECT_EQ(keptAlive.read().body, "pong");
    const auto start = Clock::now();
    EXPECT_TRUE(keptAlive.waitClosed(5000));
    EXPECT_GE(secondsSince(start), 0.35);
  }
}

TEST(HttpTransportTest, AKeptAliveConnectionServesRequestsOneAfterTheOther) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  ListenerFixture server(pingRoute(calls));
  HttpConnection connection(server.port());
  const std::string request = pingHead(server.port()) + "\r\n";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(connection.send(request));
    EXPECT_EQ(connection.read().body, "pong");
  }
  // Two at once, as a pipelining client sends them; a body nobody reads is dropped between them.
  const std::string withBody = "PUT /pryden/v1/ping HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                               "\r\nContent-Length: 5\r\n\r\nabcde";
  ASSERT_TRUE(connection.send(withBody + request));
  EXPECT_EQ(connection.read().body, "pong");
  EXPECT_EQ(connection.read().body, "pong");
  EXPECT_EQ(*calls, 5);
}

// A route whose requests wait inside the endpoint until the test lets them go: connections held
// there are inside a request, never idle.
struct HeldRoute {
  std::mutex mutex;
  std::condition_variable changed;
  bool isReleased = false;
  int entered = 0;

  std::function<void(RestRouter&)> routes() {
    return [this](RestRouter& router) {
      router.addRoute(RestRoute(u"/pryden/v1/hold"),
                      std::make_unique<ScriptedEndpoint>([this](auto, web::http::http_request&, const auto&) {
                        std::unique_lock lock(mutex);
                        ++entered;
                        changed.notify_all();
                        changed.wait(lock, [this] { return isReleased; });
                        return web::http::http_response(200);
                      }));
      pingRoute()(router);
    };
  }
  bool awaitEntered(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return entered >= count; });
  }
  // A connection inside a held request (after the ones held before).
  std::unique_ptr<HttpConnection> hold(std::uint16_t port) {
    auto connection = std::make_unique<HttpConnection>(port);
    const int before = entered;
    EXPECT_TRUE(connection->send("GET /pryden/v1/hold HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n"));
    EXPECT_TRUE(awaitEntered(before + 1));
    return connection;
  }
  void release() {
    std::lock_guard lock(mutex);
    isReleased = true;
    changed.notify_all();
  }
};

// A listener whose every connection slot is held inside a request until release().
struct BusyListener {
  static RestListenerOptions withSlots(std::size_t slots) {
    RestListenerOptions options;
    options.http.maxConnections = slots;
    return options;
  }
  explicit BusyListener(std::size_t slots) : server(held.routes(), withSlots(slots)) {
    for (std::size_t i = 0; i < slots; ++i) {
      holders.push_back(held.hold(server.port()));
    }
  }
  // Lets the held requests go; each is answered.
  void release() {
    held.release();
    for (auto& holder : holders) {
      EXPECT_EQ(holder->read().status, 200);
    }
  }

  HeldRoute held;
  ListenerFixture server;
  std::vector<std::unique_ptr<HttpConnection>> holders;
};

// Connections kept alive after their request (and ones that never sent a byte) hold no slot
// against a new client: the one idle longest is closed to admit it.
TEST(HttpTransportTest, TheConnectionIdleLongestMakesRoomForANewClient) {
  RestListenerOptions options;
  options.http.maxConnections = 32;
  ListenerFixture server(pingRoute(), options);
  const std::string request = pingHead(server.port()) + "\r\n";
  std::vector<std::unique_ptr<HttpConnection>> idle;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    idle.push_back(std::make_unique<HttpConnection>(server.port()));
    ASSERT_TRUE(idle.back()->send(request));
    ASSERT_EQ(idle.back()->read().body, "pong");
  }
  HttpConnection silent(server.port());
  const auto start = Clock::now();
  const HttpReply reply = server.send({"GET", "/pryden/v1/ping"});
  EXPECT_EQ(reply.status, 200) << "refused while every other connection only waits";
  EXPECT_LT(secondsSince(start), 5.0);
  // The longest idle went first, closed as at their idle time-out; the latest still serve.
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(idle[i]->waitClosed(5000)) << i;
  }
  ASSERT_TRUE(idle.back()->send(request));
  EXPECT_EQ(idle.back()->read().body, "pong");
}

TEST(HttpTransportTest, AConnectionPastTheLimitOfBusyOnesIsAnswered503) {
  BusyListener busy(2);
  const ListenerFixture& server = busy.server;
  kalvo::test::LogCapture log;
  const HttpReply refused = server.send({"GET", "/pryden/v1/ping"});
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.header("retry-after"), "1");
  EXPECT_EQ(refused.header("connection"), "close");
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] refused a connection: 2 are open already")) << log.text();
  busy.release();
  EXPECT_EQ(server.send({"GET", "/pryden/v1/ping"}).status, 200);
}

// The refusal is written before the client has sent its body; the listener drains what still
// comes, so the client finishes sending and reads the answer instead of a reset.
TEST(HttpTransportTest, ALargeBodyPastTheConnectionLimitReadsItsRefusal) {
  BusyListener busy(1);
  const ListenerFixture& server = busy.server;
  const std::string put = kalvo::test::requestText(
      {"PUT", "/pryden/v1/ping", {}, {{"Content-Type", "application/octet-stream"}}, std::string(std::size_t{8} << 20, 'b')},
      server.port());
  for (int attempt = 0; attempt < 10; ++attempt) {
    SCOPED_TRACE(attempt);
    HttpConnection client(server.port());
    EXPECT_TRUE(client.send(put)) << "the connection was reset while the body went out";
    const HttpReply reply = client.read();
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.header("retry-after"), "1");
    EXPECT_TRUE(client.waitClosed(5000));
  }
  busy.release();
}

// A client that connects in a loop while every slot is busy writes the log at the log's pace, not
// its own: one line at once, then one a second with the count.
TEST(HttpTransportTest, RefusalsAreLoggedAtMostOnceASecondWithTheirCount) {
  BusyListener busy(1);
  const ListenerFixture& server = busy.server;
  kalvo::test::LogCapture log;
  constexpr int refusals = 40;
  const auto start = Clock::now();
  for (int i = 0; i < refusals; ++i) {
    ASSERT_EQ(server.send({"GET", "/pryden/v1/ping"}).status, 503);
  }
  const double burst = secondsSince(start);
  // The count of the last second comes with the next line, a second after the one before.
  const std::regex counted("refused a connection \\(([0-9]+) times within 1000 ms\\)");
  int logged = 0;
  int lines = 0;
  for (const auto waitStart = Clock::now(); secondsSince(waitStart) < 10.0 && logged < refusals;) {
    logged = 0;
    lines = 0;
    for (const auto& message : log.messages()) {
      if (message.text.find("[REST] refused a connection") == std::string::npos) {
        continue;
      }
      ++lines;
      std::smatch match;
      logged += std::regex_search(message.text, match, counted) ? std::stoi(match[1]) : 1;
    }
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(logged, refusals) << log.text();
  EXPECT_LE(lines, 2 + static_cast<int>(burst)) << "the refusals took " << burst << " s\n" << log.text();
  busy.release();
}

// Out of descriptors the listening socket stays readable while every accept fails: the listener
// pauses instead of spinning, logs the failures once a second, and serves the waiting clients once
// descriptors are free again. Run in a child process, whose descriptor limit the test lowers.
TEST(HttpTransportTest, OutOfDescriptorsTheListenerPausesAndServesAgainOnceTheyAreFree) {
  const kalvo::test::ScratchFolder control;
  const int port = kalvo::test::unusedLoopbackPort();
  kalvo::test::ProgramProcess child(KALVO_REST_LISTENER_CHILD,
                                    {std::to_string(port), "256", control.path().string()}, {},
                                    control.path() / "child.out");
  ASSERT_TRUE(child.waitForOutput("listening", 30s)) << child.output();
  const auto signal = [&control](const char* name) { (void)control.write(name, ""); };
  signal("fill");
  ASSERT_TRUE(child.waitForOutput("filled", 30s)) << child.output();

  std::vector<std::unique_ptr<HttpConnection>> waiting;
  for (int i = 0; i < 3; ++i) {
    waiting.push_back(std::make_unique<HttpConnection>(static_cast<std::uint16_t>(port)));
    ASSERT_TRUE(waiting.back()->send(pingHead(static_cast<std::uint16_t>(port)) + "\r\n"));
  }
  signal("measure");
  ASSERT_TRUE(child.waitForOutput("measured", 30s)) << child.output();
  const std::string output = child.output();
  std::smatch measured;
  ASSERT_TRUE(std::regex_search(output, measured, std::regex("measured ([0-9.]+) ([0-9]+)"))) << output;
  // A spinning accept loop takes a whole core and writes a line per failure, thousands a second.
  EXPECT_LT(std::stod(measured[1]), 0.2) << "processor seconds over 2 s";
  EXPECT_LE(std::stoi(measured[2]), 6) << "warnings over 2 s";

  signal("free");
  for (auto& connection : waiting) {
    EXPECT_EQ(connection->read().body, "pong");
  }
  signal("quit");
  const auto exitCode = child.waitForExit(30s);
  ASSERT_TRUE(exitCode.has_value()) << child.output();
  EXPECT_EQ(*exitCode, 0) << child.output();
  EXPECT_NE(child.output().find("[REST] at most 128 connections at once, not 256"), std::string::npos)
      << child.output();
}

// A header limit far beyond any head costs nothing until a head is that long: the head buffer
// grows with the bytes that arrive.
TEST(HttpTransportTest, AHugeHeaderLimitIsNotAllocatedUpFront) {
  RestListenerOptions options;
  options.http.maxHeaderBytes = std::size_t{1} << 44;
  ListenerFixture server(pingRoute(), options);
  std::vector<std::unique_ptr<HttpConnection>> connections;
  for (int i = 0; i < 8; ++i) {
    connections.push_back(std::make_unique<HttpConnection>(server.port()));
    ASSERT_TRUE(connections.back()->send(pingHead(server.port()) + "\r\n"));
  }
  for (auto& connection : connections) {
    EXPECT_EQ(connection->read().body, "pong");
  }
  std::vector<std::pair<std::string, std::string>> fields;
  for (int i = 0; i < 4; ++i) {
    fields.emplace_back("X-Long-" + std::to_string(i), std::string(std::size_t{60} << 10, 'a'));
  }
  EXPECT_EQ(server.send({"GET", "/pryden/v1/ping", {}, fields}).body, "pong");
  // One field past what the parser keeps is refused, not a failure of the connection.
  kalvo::test::LogCapture log;
  EXPECT_EQ(server.send({"GET", "/pryden/v1/ping", {}, {{"X-Long", std::string(std::size_t{200} << 10, 'a')}}}).status,
            431);
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] refused request with a header field too long to keep")) << log.text();
}

TEST(HttpTransportTest, AClientThatTakesNoneOfItsAnswerIsDroppedAfterTheSendTimeOut) {
  RestListenerOptions options;
  options.http.maxConnections = 1;
  options.http.sendTimeout = 300ms;
  ListenerFixture server(
      [](RestRouter& router) {
        router.addRoute(RestRoute(u"/pryden/v1/large"),
                        std::make_unique<ScriptedEndpoint>(answerWith(200, std::string(std::size_t{64} << 20, 'x'))));
        router.addRoute(RestRoute(u"/pryden/v1/ping"), std::make_unique<ScriptedEndpoint>(answerWith(200, "pong")));
      },
      options);
  HttpConnection reader(server.port());
  ASSERT_TRUE(reader.send("GET /pryden/v1/large HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n"));
  // The only connection is taken until the answer stalls long enough.
  const auto start = Clock::now();
  HttpReply next;
  while (secondsSince(start) < 10.0 && (next = server.send({"GET", "/pryden/v1/ping"})).status != 200) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(next.body, "pong");
  EXPECT_GE(secondsSince(start), 0.25);
}

TEST(HttpTransportTest, ABodyAwaitingContinueIsAskedForOnlyWhenItIsRead) {
  ListenerFixture server([](RestRouter& router) {
    router.addRoute(RestRoute(u"/pryden/v1/echo"),
                    std::make_unique<ScriptedEndpoint>([](auto, web::http::http_request& request, const auto&) {
                      std::vector<std::uint8_t> bytes(16);
                      const auto got = request.body().streambuf().getn(bytes.data(), bytes.size()).get();
                      web::http::http_response response(200);
                      response.set_body(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(got)));
                      return response;
                    }));
    router.addRoute(RestRoute(u"/pryden/v1/ping"), std::make_unique<ScriptedEndpoint>(answerWith(200, "pong")));
  });
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  HttpConnection reading(server.port());
  ASSERT_TRUE(reading.send("PUT /pryden/v1/echo HTTP/1.1\r\n" + host + "Content-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
  EXPECT_EQ(reading.read().status, 100);
  ASSERT_TRUE(reading.send("hello"));
  EXPECT_EQ(reading.read().body, "hello");

  // Answered without the body: the client was never told to send it, so the connection ends.
  HttpConnection declined(server.port());
  ASSERT_TRUE(declined.send("PUT /pryden/v1/ping HTTP/1.1\r\n" + host + "Content-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
  const HttpReply reply = declined.read();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("connection"), "close");

  EXPECT_EQ(server.send({"GET", "/pryden/v1/ping", {}, {{"Expect", "something-else"}}}).status, 417);
}

TEST(HttpTransportTest, TheLibrarysWholeBodyReadsFailInsteadOfWaitingForever) {
  ListenerFixture server([](RestRouter& router) {
    router.addRoute(RestRoute(u"/pryden/v1/json"),
                    std::make_unique<ScriptedEndpoint>([](auto, web::http::http_request& request, const auto&) {
                      (void)request.extract_json().get();
                      return web::http::http_response(200);
                    }));
  });
  kalvo::test::LogCapture log;
  const auto start = Clock::now();
  EXPECT_EQ(server.send({"PUT", "/pryden/v1/json", {}, {{"Content-Type", "application/json"}}, "{}"}).status, 500);
  EXPECT_LT(secondsSince(start), 5.0);
  EXPECT_TRUE(log.contains(Level::Warning, "a request body is read through request.body()")) << log.text();
}

}  // namespace
}  // namespace pryden::shared
