#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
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
  return [calls](RestRouter& router) {
    router.addRoute(RestRoute(u"/pryden/v1/json"),
                    std::make_unique<ScriptedEndpoint>(
                        [](auto, web::http::http_request& request, const auto&) {
                          const JsonBody body = readJsonBody(request, std::uint64_t{64} << 20);
                          return web::http::http_response(static_cast<web::http::status_code>(body.status == 0 ? 200 : body.status));
                        },
                        calls));
  };
}

TEST(HttpTransportConcurrencyTest, AGibibyteStreamPastTheJsonCapIsRefusedAtOnceAndNeverHeld) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  ListenerFixture server(jsonRoute(calls));
  constexpr std::uint64_t announced = std::uint64_t{3} << 30;
  HttpConnection connection(server.port());
  const RequestSpec head{"PUT", "/pryden/v1/json", {},
                         {{"Content-Type", "application/json"}, {"Content-Length", std::to_string(announced)}}};
  const std::uint64_t before = kalvo::test::residentBytes();
  std::atomic<std::uint64_t> peak{before};
  std::atomic<std::uint64_t> streamed{0};
  // The client streams the whole body as fast as the connection takes it and never waits.
  std::thread sender([&] {
    const std::string piece(1 << 20, ' ');
    if (!connection.send(kalvo::test::requestText(head, server.port()))) {
      return;
    }
    while (streamed < announced && connection.send(piece)) {
      streamed += piece.size();
      const std::uint64_t now = kalvo::test::residentBytes();
      std::uint64_t seen = peak.load();
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
    }
  });
  const auto start = Clock::now();
  const HttpReply reply = connection.read();
  const double answeredAfter = secondsSince(start);
  sender.join();

  EXPECT_EQ(reply.status, 413);
  EXPECT_LT(answeredAfter, 1.0) << "answered from the head, not after the body";
  // The rest of the stream was taken and dropped while the connection lingered, then it ended.
  EXPECT_TRUE(connection.waitClosed(5000));
  EXPECT_LT(peak.load() - before, std::uint64_t{100} << 20) << "streamed " << streamed.load() << " bytes";
  EXPECT_EQ(*calls, 0);
}

TEST(HttpTransportConcurrencyTest, StalledBodiesHoldUpNobodyAndEndAfterTheirTimeOut) {
  RestListenerOptions options;
  // Long enough that a PUT on a loaded machine (sanitizers, a busy build) ends well before it.
  options.http.bodyTimeout = 4000ms;
  UploadFixture server(options);
  constexpr int stalledCount = 32;
  constexpr std::size_t size = 4096;
  std::vector<Identifier> ids;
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
  const double normal = secondsSince(start);

  kalvo::test::LogCapture log;
  std::vector<std::unique_ptr<HttpConnection>> stalled;
  for (int i = 0; i < stalledCount; ++i) {
    stalled.push_back(std::make_unique<HttpConnection>(server.port()));
    ASSERT_TRUE(stalled.back()->send(putText(ids[i]) + body.substr(0, 100)));
  }
  const auto stalledAt = Clock::now();
  std::thread other([&] { EXPECT_EQ(server.put(ids[stalledCount], "bytes 0-4095/4096", body).status, 201); });
  other.join();
  // What matters is that it does not wait for the stalled bodies' time-out.
  EXPECT_LT(secondsSince(stalledAt), 3.0) << "a quiet PUT took " << normal << " s";

  for (int i = 0; i < stalledCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stalled[i]->read().status, 408);
    EXPECT_TRUE(stalled[i]->waitClosed(5000));
  }
  const double endedAfter = secondsSince(stalledAt);
  EXPECT_GE(endedAfter, 3.9);
  EXPECT_LT(endedAfter, 15.0);
  EXPECT_TRUE(log.contains(Level::Warning, "stalled for more than 4000 ms after 100 of 4096 bytes; answered 408"))
      << log.text();
  // Nothing of a stalled piece is kept: each upload still waits for its first byte.
  for (int i = 0; i < stalledCount; ++i) {
    EXPECT_EQ(server.get(ids[i]).header("Content-Range"), "bytes 0-0/4096");
  }
  EXPECT_EQ(server.put(ids[0], "bytes 0-4095/4096", body).status, 201);
}

TEST(HttpTransportConcurrencyTest, TearingDownEndsAStalledUploadAndKeepsWhatArrivedBefore) {
  ApplicationRepository repository;
  auto sink = std::make_shared<kalvo::test::UploadSink>();
  ListenerFixture server([&](RestRouter& router) {
    router.addRoute(RestRoute(u"/pryden/v1/uploads/{uploadId}"),
                    std::make_unique<UploadRestEndpoint>([&] { return &repository; }));
  });
  const Identifier id =
      server.listener().uploads().createUpload(std::make_unique<kalvo::test::TestUploadHandler>(sink), 200);
  const std::string path = "/pryden/v1/uploads/" + id.toString();
  auto piece = [&](std::size_t offset, std::size_t count) {
    const std::string range = "bytes " + std::to_string(offset) + "-" + std::to_string(offset + count - 1) + "/200";
    return RequestSpec{"PUT", path, {},
                       {{"Content-Type", "application/octet-stream"}, {"Content-Range", range},
                        {"Content-Length", std::to_string(count)}}};
  };
  ASSERT_EQ(server.send({piece(0, 100).method, path, {}, piece(0, 100).headers, patternBytes(0, 100)}).status, 206);
  HttpConnection stalled(server.port());
  ASSERT_TRUE(stalled.send(kalvo::test::requestText(piece(100, 100), server.port()) + patternBytes(100, 10)));
  std::this_thread::sleep_for(200ms);

  // The piece in flight would wait 30 s for the rest of its body.
  const auto start = Clock::now();
  EXPECT_TRUE(server.listener().tearDown());
  EXPECT_LT(secondsSince(start), 5.0);
  EXPECT_TRUE(stalled.waitClosed(5000));
  std::uint64_t byteSize = 0;
  std::uint64_t received = 0;
  ASSERT_TRUE(server.listener().uploads().getUploadInfo(id, byteSize, received));
  EXPECT_EQ(received, 100u);
  EXPECT_TRUE(sink->delivered.empty());
}

}  // namespace
}  // namespace pryden::shared
