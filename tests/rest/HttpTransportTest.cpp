#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "rest/RestRouter.h"
#include "support/LogCapture.h"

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

TEST(HttpTransportTest, OneConnectionPastTheLimitIsAnswered503) {
  RestListenerOptions options;
  options.http.maxConnections = 2;
  ListenerFixture server(pingRoute(), options);
  HttpConnection first(server.port());
  HttpConnection second(server.port());
  ASSERT_TRUE(first.send(pingHead(server.port()) + "\r\n"));
  ASSERT_TRUE(second.send(pingHead(server.port()) + "\r\n"));
  ASSERT_EQ(first.read().status, 200);
  ASSERT_EQ(second.read().status, 200);
  kalvo::test::LogCapture log;
  const HttpReply refused = server.send({"GET", "/pryden/v1/ping"});
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.header("retry-after"), "1");
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] refused a connection: 2 are open already"));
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
