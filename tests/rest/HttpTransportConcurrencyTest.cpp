/*
 * Tests how the HTTP transport behaves under load and misuse over real connections: an endless
 * body, stalled bodies, a shutdown in the middle of a piece, slow drips on every connection slot,
 * and handlers that throw. The common pattern is that some connections misbehave while another
 * client, often on its own thread, must still be served. Several checks compare elapsed time with
 * a configured time-out, so bounds and time-outs have to be changed together. Log captures confirm
 * that a refusal happened for the intended reason.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <poll.h>

#include "detail/RestFixtures.h"
#include "rest/detail/HttpTransport.h"
#include "rest/RestBody.h"
#include "rest/RestRouter.h"
#include "rest/UploadManager.h"
#include "rest/UploadRestEndpoint.h"
#include "scenemodel/ApplicationRepository.h"
#include "support/LogCapture.h"
#include "support/ProcessMemory.h"

namespace pryden::shared {
namespace {

using namespace std::chrono_literals;
using kalvo::test::HttpConnection;
using kalvo::test::HttpReply;
using kalvo::test::ListenerFixture;
using kalvo::test::patternBytes;
using kalvo::test::RequestSpec;
using kalvo::test::ScriptedEndpoint;
using kalvo::test::UploadFixture;
using quillo::data::Identifier;
using quillo::logging::Level;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A JSON route that reads its body within the listener's own cap, as the record endpoints do.
std::function<void(RestRouter&)> jsonRoute(std::shared_ptr<std::atomic<int>> calls) {
  // The shared counter is captured by value, so it stays alive for as long as either the route or
  // the test needs it.
  return [calls](RestRouter& router) {
    router.addRoute(RestRoute(u"/pryden/v1/json"),
                    std::make_unique<ScriptedEndpoint>(
                        [](auto, web::http::http_request& request, const auto&) {
                          // The route would accept up to 64 MiB itself. Status 0 from the reader
                          // means that the body was read, and becomes 200.
                          const JsonBody body = readJsonBody(request, std::uint64_t{64} << 20);
                          return web::http::http_response(static_cast<web::http::status_code>(body.status == 0 ? 200 : body.status));
                        },
                        calls));
  };
}

TEST(HttpTransportConcurrencyTest, AGibibyteStreamPastTheJsonCapIsRefusedAtOnceAndNeverHeld) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  ListenerFixture server(jsonRoute(calls));
  // The 64-bit type is needed: 3 << 30 is 3221225472, which does not fit a 32-bit int.
  constexpr std::uint64_t announced = std::uint64_t{3} << 30;
  HttpConnection connection(server.port());
  const RequestSpec head{"PUT", "/pryden/v1/json", {},
                         {{"Content-Type", "application/json"}, {"Content-Length", std::to_string(announced)}}};
  // Client and listener share this process, so its resident size covers what either holds. The
  // peak starts from this value, which keeps the later unsigned subtraction from going below zero.
  const std::uint64_t before = kalvo::test::residentBytes();
  std::atomic<std::uint64_t> peak{before};
  std::atomic<std::uint64_t> streamed{0};
  // The client streams the whole body as fast as the connection takes it and never waits.
  std::thread sender([&] {
    const std::string piece(1 << 20, ' ');
    if (!connection.send(kalvo::test::requestText(head, server.port()))) {
      return;
    }
    // Ends when the announced size has been sent or when the listener closes and the send fails.
    while (streamed < announced && connection.send(piece)) {
      streamed += piece.size();
      const std::uint64_t now = kalvo::test::residentBytes();
      std::uint64_t seen = peak.load();
      // Raises the peak to now. A failed exchange reloads seen, so the loop ends once the stored
      // value is at least as large or the store succeeds.
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
    }
  });
  const auto start = Clock::now();
  // Read on this thread while the sender is still writing to the same connection; waiting for the
  // sender first would hide how early the answer came.
  const HttpReply reply = connection.read();
  const double answeredAfter = secondsSince(start);
  sender.join();

  EXPECT_EQ(reply.status, 413);
  EXPECT_LT(answeredAfter, 1.0) << "answered from the head, not after the body";
  // The rest of the stream was taken and dropped while the connection lingered, then it ended.
  EXPECT_TRUE(connection.waitClosed(5000));
  // A listener that buffered the stream would grow by far more than 100 MiB on the way to 3 GiB.
  // The handler count of 0 below shows that the body never got as far as the route.
  EXPECT_LT(peak.load() - before, std::uint64_t{100} << 20) << "streamed " << streamed.load() << " bytes";
  EXPECT_EQ(*calls, 0);
}

TEST(HttpTransportConcurrencyTest, StalledBodiesHoldUpNobodyAndEndAfterTheirTimeOut) {
  RestListenerOptions options;
  // Long enough that a PUT on a loaded machine (sanitizers, a busy build) ends well before it:
  // at 4 s, a quiet PUT under ThreadSanitizer at a load of 45 took 3.3 s.
  options.http.bodyTimeout = 8000ms;
  UploadFixture server(options);
  constexpr int stalledCount = 32;
  constexpr std::size_t size = 4096;
  std::vector<Identifier> ids;
  // One upload for each stalled connection and a last one for the quiet client, so that none of
  // them waits for another on the same upload.
  for (int i = 0; i < stalledCount + 1; ++i) {
    ids.push_back(server.open(size));
  }
  auto putText = [&](Identifier id) {
    return kalvo::test::requestText({"PUT", server.path(id), {},
                                     {{"Content-Type", "application/octet-stream"},
                                      {"Content-Range", "bytes 0-4095/4096"},
                                      {"Content-Length", "4096"}}},
                                    server.port());
  };
  const std::string body = patternBytes(0, size);
  // How long a PUT takes on a quiet listener.
  const Identifier probe = server.open(size);
  auto start = Clock::now();
  ASSERT_EQ(server.put(probe, "bytes 0-4095/4096", body).status, 201);
  // Used in the failure message alone, to tell a slow machine from a PUT that was held up.
  const double normal = secondsSince(start);

  kalvo::test::LogCapture log;
  std::vector<std::unique_ptr<HttpConnection>> stalled;
  for (int i = 0; i < stalledCount; ++i) {
    stalled.push_back(std::make_unique<HttpConnection>(server.port()));
    // The head promises 4096 bytes and 100 follow. The connection then stays open and silent.
    ASSERT_TRUE(stalled.back()->send(putText(ids[i]) + body.substr(0, 100)));
  }
  const auto stalledAt = Clock::now();
  std::thread other([&] { EXPECT_EQ(server.put(ids[stalledCount], "bytes 0-4095/4096", body).status, 201); });
  other.join();
  // What matters is that it does not wait for the stalled bodies' time-out.
  EXPECT_LT(secondsSince(stalledAt), 6.0) << "a quiet PUT took " << normal << " s";

  for (int i = 0; i < stalledCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stalled[i]->read().status, 408);
    EXPECT_TRUE(stalled[i]->waitClosed(5000));
  }
  const double endedAfter = secondsSince(stalledAt);
  // stalledAt is taken after the last body was sent, when the time-outs are already running, hence
  // 7.9 rather than 8.
  EXPECT_GE(endedAfter, 7.9);
  // The time-outs must run side by side: one after the other, 32 of them would take 256 s.
  EXPECT_LT(endedAfter, 19.0);
  EXPECT_TRUE(log.contains(Level::Warning, "stalled for more than 8000 ms after 100 of 4096 bytes; answered 408"))
      << log.text();
  // Nothing of a stalled piece is kept: each upload still waits for its first byte.
  for (int i = 0; i < stalledCount; ++i) {
    EXPECT_EQ(server.get(ids[i]).header("Content-Range"), "bytes 0-0/4096");
  }
  // A 408 ends the request and not the upload, which can still be completed from its first byte.
  EXPECT_EQ(server.put(ids[0], "bytes 0-4095/4096", body).status, 201);
}

TEST(HttpTransportConcurrencyTest, TearingDownEndsAStalledUploadAndKeepsWhatArrivedBefore) {
  // Declared before the listener, whose route refers to it, so it is destroyed after it.
  ApplicationRepository repository;
  auto sink = std::make_shared<kalvo::test::UploadSink>();
  ListenerFixture server([&](RestRouter& router) {
    router.addRoute(RestRoute(u"/pryden/v1/uploads/{uploadId}"),
                    std::make_unique<UploadRestEndpoint>([&] { return &repository; }));
  });
  const Identifier id =
      server.listener().uploads().createUpload(std::make_unique<kalvo::test::TestUploadHandler>(sink), 200);
  const std::string path = "/pryden/v1/uploads/" + id.toString();
  // Builds a request head without a body. Ranges are inclusive, so offset 100 with count 100 gives
  // "bytes 100-199/200".
  auto piece = [&](std::size_t offset, std::size_t count) {
    const std::string range = "bytes " + std::to_string(offset) + "-" + std::to_string(offset + count - 1) + "/200";
    return RequestSpec{"PUT", path, {},
                       {{"Content-Type", "application/octet-stream"}, {"Content-Range", range},
                        {"Content-Length", std::to_string(count)}}};
  };
  // The first half arrives completely and is answered 206. It is what has to survive the shutdown.
  ASSERT_EQ(server.send({piece(0, 100).method, path, {}, piece(0, 100).headers, patternBytes(0, 100)}).status, 206);
  HttpConnection stalled(server.port());
  // Sends the head of the second half and 10 of its 100 bytes.
  ASSERT_TRUE(stalled.send(kalvo::test::requestText(piece(100, 100), server.port()) + patternBytes(100, 10)));
  // Gives the listener time to start on the piece. Torn down at once, it might not have read the
  // request yet, and nothing would be in flight.
  std::this_thread::sleep_for(200ms);

  // The piece in flight would wait 30 s for the rest of its body.
  const auto start = Clock::now();
  EXPECT_TRUE(server.listener().tearDown());
  EXPECT_LT(secondsSince(start), 5.0);
  EXPECT_TRUE(stalled.waitClosed(5000));
  std::uint64_t byteSize = 0;
  std::uint64_t received = 0;
  ASSERT_TRUE(server.listener().uploads().getUploadInfo(id, byteSize, received));
  // 100 and not 110: the 10 bytes of the unfinished piece do not count. The upload's state can
  // still be read after the listener is torn down.
  EXPECT_EQ(received, 100u);
  EXPECT_TRUE(sink->delivered.empty());
}

// A body that never pauses long enough for its stall bound but arrives at a drip holds its slot no
// longer than the rate window: 256 of them (every slot) are answered 408, and a new client's PUT
// is served. Scaled down: a byte every 100 ms against 1000 bytes a second over 500 ms windows.
TEST(HttpTransportConcurrencyTest, DrippingBodiesAreAnswered408AndTheirSlotsServeOthers) {
  RestListenerOptions options;
  // Over a window of 500 ms this asks for 500 bytes. A byte every 100 ms brings about 5.
  options.http.minBodyBytesPerSecond = 1000;
  options.http.bodyRateWindow = 500ms;
  // Ties the number of drippers below to the number of slots. With a larger default, free slots
  // would remain and the newcomer would be served without any dripper having to give way.
  ASSERT_EQ(options.http.maxConnections, 256u);
  ListenerFixture server(
      [](RestRouter& router) {
        router.addRoute(RestRoute(u"/pryden/v1/body"),
                        std::make_unique<ScriptedEndpoint>([](auto, web::http::http_request& request, const auto&) {
                          auto body = request.body().streambuf();
                          std::vector<std::uint8_t> piece(4096);
                          // Reads until getn() yields 0 at the end of the body, so the handler
                          // stays busy for as long as its client drips.
                          while (body.getn(piece.data(), piece.size()).get() > 0) {
                          }
                          return web::http::http_response(200);
                        }));
      },
      options);
  kalvo::test::LogCapture log;
  constexpr int drippers = 256;
  // At a byte every 100 ms these 100000 bytes would take 10000 s, so no dripper can finish within
  // the test.
  const RequestSpec head{"PUT", "/pryden/v1/body", {},
                         {{"Content-Type", "application/octet-stream"}, {"Content-Length", "100000"}}};
  std::vector<std::unique_ptr<HttpConnection>> dripping;
  for (int i = 0; i < drippers; ++i) {
    dripping.push_back(std::make_unique<HttpConnection>(server.port()));
    ASSERT_TRUE(dripping.back()->send(kalvo::test::requestText(head, server.port())));
  }
  const auto start = Clock::now();
  std::atomic<int> newcomer{0};
  std::thread client([&] {
    // Tries again until it is served, since attempts made while the slots are taken may fail. The
    // limit of 30 s lets the join below return even if no slot is ever freed.
    while (secondsSince(start) < 30.0) {
      const int status = server.send({"PUT", "/pryden/v1/body", {}, {{"Content-Type", "application/octet-stream"}},
                                      std::string(100, 'n')})
                             .status;
      if (status == 200) {
        newcomer = 200;
        return;
      }
      std::this_thread::sleep_for(100ms);
    }
  });
  // 0 marks a connection that is still dripping; any other value ends its turn in the loop.
  std::vector<int> statuses(drippers, 0);
  int answered = 0;
  while (answered < drippers && secondsSince(start) < 30.0) {
    for (int i = 0; i < drippers; ++i) {
      if (statuses[i] != 0) {
        continue;
      }
      pollfd wait{dripping[i]->descriptor(), POLLIN, 0};
      // A time-out of 0 makes this a look without waiting, so one round over the connections does
      // not slow the drip of the others. Readable means an answer or a closed connection.
      if (::poll(&wait, 1, 0) > 0) {
        statuses[i] = dripping[i]->read().status;
        // A connection that closed without an answer reads as status 0. Stored as -1 it is not
        // polled again, yet it still fails the count of 408s.
        statuses[i] = statuses[i] == 0 ? -1 : statuses[i];
        ++answered;
        // Drops the client's end as well once the answer has been read.
        dripping[i].reset();
      } else {
        (void)dripping[i]->send("d");
      }
    }
    std::this_thread::sleep_for(100ms);
  }
  const double answeredAfter = secondsSince(start);
  client.join();
  EXPECT_EQ(answered, drippers);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 408), drippers);
  // Without the rate they would drip for ever; generous for a loaded machine.
  EXPECT_LT(answeredAfter, 20.0);
  EXPECT_EQ(newcomer.load(), 200);
  EXPECT_TRUE(log.contains(Level::Warning, "bytes a second over 500 ms, less than the 1000 required")) << log.text();
}

// Whatever a request's handler throws is answered 500 on its own connection, which then ends; the
// transport and the other connections go on.
TEST(HttpTransportConcurrencyTest, AHandlerThatThrowsEndsOnlyItsOwnConnection) {
  // Uses the transport directly, without listener or router, so that nothing between the handler
  // and the transport can catch the exceptions first.
  detail::HttpTransport transport(
      HttpLimits{},
      [](detail::IncomingRequest& incoming) {
        const std::string path = incoming.request.request_uri().path();
        if (path == "/pryden/v1/throw") {
          throw std::runtime_error("the handler broke");
        }
        if (path == "/pryden/v1/throwAnything") {
          // Not derived from std::exception, so it carries no message. The log line expected for
          // it therefore gives no reason after "failed".
          throw 42;
        }
        detail::RequestAnswer answer;
        answer.response = web::http::http_response(200);
        answer.response.set_body(std::string("ok"));
        return answer;
      },
      "/pryden/v1");
  std::string error;
  const std::uint16_t port = kalvo::test::findFreePort();
  ASSERT_TRUE(transport.start(port, error)) << error;
  kalvo::test::LogCapture log;
  const auto request = [port](const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  };
  std::atomic<int> served{0};
  // Sends 50 requests over a single connection while others fail beside it. If a failure closed
  // this connection too, the later requests would go unanswered and the count would stay below 50.
  std::thread parallel([&] {
    HttpConnection keptAlive(port);
    for (int i = 0; i < 50; ++i) {
      if (keptAlive.send(request("/pryden/v1/ok")) && keptAlive.read().body == "ok") {
        ++served;
      }
    }
  });
  for (const char* path : {"/pryden/v1/throw", "/pryden/v1/throwAnything"}) {
    SCOPED_TRACE(path);
    for (int i = 0; i < 5; ++i) {
      // A new connection each time, because the 500 is expected to close the one it was sent on.
      HttpConnection failing(port);
      ASSERT_TRUE(failing.send(request(path)));
      const HttpReply reply = failing.read();
      EXPECT_EQ(reply.status, 500);
      EXPECT_EQ(reply.header("connection"), "close");
      EXPECT_TRUE(failing.waitClosed(5000));
    }
  }
  // Joined before the count is checked, as requests may still be running when the failing ones are
  // done.
  parallel.join();
  EXPECT_EQ(served.load(), 50);
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] the request for '/pryden/v1/throw' failed: the handler broke; "
                                           "answered 500"))
      << log.text();
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] the request for '/pryden/v1/throwAnything' failed; answered 500"));
  transport.stop();
}

}  // namespace
}  // namespace pryden::shared
