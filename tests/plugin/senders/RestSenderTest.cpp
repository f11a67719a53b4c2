/*
 * Runs the sender against real HTTP servers on loopback and checks three things: the status handed
 * back, what the server received and what was logged. Small helpers supply the base address, a
 * port without a listener and a manifest body that serves both as upload and as download. Failures
 * without a usable reply show up as status codes made on the client side, so the tests also look
 * at the server's records and the log to tell them from real replies.
 */
#include "plugin/senders/RestSender.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "scenemodel/serialization/ManifestStream.h"
#include "scenemodel/serialization/StreamSerializer.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackSocket.h"

namespace pryden::shared {
namespace {

using kalvo::test::LogCapture;
using kalvo::test::LoopbackHttpServer;
using quillo::logging::Level;

// Generous for loopback, so only the time-out test ever sees one.
constexpr std::int32_t timeoutMs = 5000;

std::string baseOf(const LoopbackHttpServer& server) { return server.baseUrl() + "/pryden/v1"; }

// An address on loopback where nothing listens.
std::string deadAddress() {
  // Opening a listener and closing it again yields a port that was free a moment ago, so a
  // connection to it is refused unless another process takes the port in between.
  int port = 0;
  const int fd = kalvo::test::listenOnLoopback(port);
  close(fd);
  return "http://127.0.0.1:" + std::to_string(port) + "/pryden/v1";
}

// Reads the buffer to its end, which uses up its content. An empty buffer gives an empty string,
// as the failure bit this sets on the local stream is not looked at.
std::string bytesOf(std::streambuf& stream) {
  std::ostringstream out;
  out << &stream;
  return out.str();
}

const std::vector<ManifestEntry> manifestEntries{{3, 1, 30}, {4, 1, 40}, {9, 2, 90}};

// Builds a new stream for each call, because reading one out moves its position to the end.
std::string manifestBody() {
  ManifestStream stream(manifestEntries);
  return bytesOf(stream);
}

TEST(RestSenderTest, OneCachedInstancePerAddressTextAndTimeOut) {
  RestSender::clearCache();
  const auto first = RestSender::getCached("http://127.0.0.1:61056/pryden/v1", 1000);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->hasClient());
  EXPECT_EQ(RestSender::getCached("http://127.0.0.1:61056/pryden/v1", 1000), first);
  const auto otherTimeOut = RestSender::getCached("http://127.0.0.1:61056/pryden/v1", 1);
  EXPECT_NE(otherTimeOut, first);
  EXPECT_EQ(otherTimeOut->getTimeoutMs(), 1);
  EXPECT_NE(RestSender::getCached("http://localhost:61056/pryden/v1", 1000), first) << "texts differ";
  EXPECT_EQ(first->getBaseAddress(), "http://127.0.0.1:61056/pryden/v1");
  EXPECT_EQ(first->getTimeoutMs(), 1000);

  // The old instance is still held by first, so the new one can't be placed at the same memory
  // address and the inequality below is a reliable check.
  RestSender::clearCache();
  const auto fresh = RestSender::getCached("http://127.0.0.1:61056/pryden/v1", 1000);
  EXPECT_NE(fresh, first);
  EXPECT_TRUE(fresh->hasClient());
  RestSender::clearCache();
}

TEST(RestSenderTest, AnInstanceHeldByARequestOutlivesTheClearing) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{200, "{}"}; });
  const auto held = RestSender::getCached(baseOf(server), timeoutMs);
  RestSender::clearCache();
  EXPECT_EQ(held->get("/status/ping").status_code(), 200);
  EXPECT_NE(RestSender::getCached(baseOf(server), timeoutMs), held);
  RestSender::clearCache();
}

TEST(RestSenderTest, RequestsResolveAgainstTheBaseAddress) {
  // DELETE is answered with 200 and other methods with 201, so the returned status already tells
  // which kind of request arrived.
  LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
    return LoopbackHttpServer::Response{request.method == "DELETE" ? 200 : 201, "{}"};
  });
  const RestSender sender(baseOf(server), timeoutMs);
  EXPECT_EQ(sender.get("/status/ping").status_code(), 201);
  EXPECT_EQ(sender.del("/scenes/0c4f4a3e-0000-4000-8000-000000000001/lights/7/settings").status_code(), 200);
  EXPECT_EQ(sender.getAsync("/status/renderStatus").get().status_code(), 201);
  EXPECT_EQ(sender.delAsync("/scenes/x/settings").get().status_code(), 200);
  web::http::http_request post(web::http::methods::POST);
  post.set_request_uri(web::uri("/images/search?search=byName"));
  post.set_body(web::json::value::parse(R"({"Name": "a.png"})"));
  EXPECT_EQ(sender.sendRequest(post).status_code(), 201);

  // Each call above waits for its reply before the next one starts, so the server's list has a
  // fixed order. The size is asserted because the loop and the index 4 below depend on it.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 5u);
  const std::pair<const char*, const char*> expected[] = {
      {"GET", "/pryden/v1/status/ping"},
      {"DELETE", "/pryden/v1/scenes/0c4f4a3e-0000-4000-8000-000000000001/lights/7/settings"},
      {"GET", "/pryden/v1/status/renderStatus"},
      {"DELETE", "/pryden/v1/scenes/x/settings"},
      {"POST", "/pryden/v1/images/search?search=byName"},
  };
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].method, expected[i].first);
    EXPECT_EQ(requests[i].target, expected[i].second);
  }
  EXPECT_EQ(requests[4].headers.at("content-type"), "application/json");
  // Compared as parsed JSON, so that spacing in the serialized body doesn't matter.
  EXPECT_EQ(web::json::value::parse(requests[4].body), web::json::value::parse(R"({"Name": "a.png"})"));
}

// Of the statuses tried, only 408 and 504 leave a warning, and the other errors pass through
// silently. The status itself reaches the caller unchanged in both cases.
TEST(RestSenderTest, RepliesAreReturnedAsReceivedAndTimeOutsLogged) {
  const struct {
    int status;
    bool isLogged;
  } cases[] = {{200, false}, {201, false}, {204, false}, {404, false}, {408, true}, {500, false}, {503, false},
               {504, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    LoopbackHttpServer server(
        [&](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{c.status, "{}"}; });
    const RestSender sender(baseOf(server), timeoutMs);
    // Starts after the sender is built, so the message count below covers the request alone. The
    // logged address is the one the caller passed, without the /pryden/v1 of the base address.
    LogCapture capture;
    EXPECT_EQ(sender.get("/status/ping?probe=1").status_code(), c.status);
    EXPECT_EQ(capture.contains(Level::Warning, "Received Timeout for request: /status/ping?probe=1"), c.isLogged)
        << capture.text();
    EXPECT_EQ(capture.messages().size(), c.isLogged ? 1u : 0u) << capture.text();
  }
}

TEST(RestSenderTest, NoExchangeGives500WithoutALogLine) {
  LogCapture capture;
  const RestSender nowhere(deadAddress(), timeoutMs);
  EXPECT_EQ(nowhere.get("/status/ping").status_code(), 500);
  EXPECT_EQ(nowhere.del("/status/ping").status_code(), 500);
  EXPECT_TRUE(capture.messages().empty()) << capture.text();

  // The reply is held back for 5000 ms while the client gives up after 200 ms. The result is the
  // same 500 as for a refused connection, so callers can't tell the two apart by status.
  LoopbackHttpServer slow([](const LoopbackHttpServer::Request&) {
    LoopbackHttpServer::Response late{200, "{}"};
    late.delayMs = 5000;
    return late;
  });
  const RestSender impatient(baseOf(slow), 200);
  EXPECT_EQ(impatient.get("/status/ping").status_code(), 500);
  EXPECT_TRUE(capture.messages().empty()) << capture.text();
}

TEST(RestSenderTest, AnAddressTheClientRefusesGives503) {
  for (const char* address : {"ftp://127.0.0.1:61056/pryden/v1", "not an address"}) {
    SCOPED_TRACE(address);
    // Must exist before the sender, because the warning is logged during construction. The
    // constructor doesn't throw for such an address; the missing client shows in hasClient and as
    // 503 from each request.
    LogCapture capture;
    const RestSender sender(address, timeoutMs);
    EXPECT_FALSE(sender.hasClient());
    EXPECT_TRUE(capture.contains(Level::Warning, "No HTTP client for the base address")) << capture.text();
    EXPECT_EQ(sender.get("/status/ping").status_code(), 503);
    EXPECT_EQ(sender.getAsync("/status/ping").get().status_code(), 503);
  }
}

// A null body counts as nothing to do and gives 204, while a serializer without a stream gives 500
// and two warnings. Neither reaches the server, which the empty request list confirms, so the
// later upload is the first request recorded.
TEST(RestSenderTest, PutSendsOnlyABodyThatAttachedItself) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{201, ""}; });
  const RestSender sender(baseOf(server), timeoutMs);
  LogCapture capture;
  EXPECT_EQ(sender.put("/scenes/s/instances/0/settings?format=binary", nullptr).status_code(), 204);
  StreamSerializer empty(nullptr);
  EXPECT_EQ(sender.put("/scenes/s/instances/0/settings?format=binary", &empty).status_code(), 500);
  EXPECT_TRUE(capture.contains(Level::Warning, "Payload size is 0!")) << capture.text();
  EXPECT_TRUE(capture.contains(Level::Warning, "PUT /scenes/s/instances/0/settings?format=binary not sent"))
      << capture.text();
  EXPECT_TRUE(server.requests().empty());

  StreamSerializer body(std::make_shared<ManifestStream>(manifestEntries));
  EXPECT_EQ(sender.put("/scenes/s/manifest/lights", &body).status_code(), 201);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].target, "/pryden/v1/scenes/s/manifest/lights");
  EXPECT_EQ(requests[0].headers.at("content-type"), "application/octet-stream");
  EXPECT_EQ(requests[0].body, manifestBody());
}

TEST(RestSenderTest, GetToStreamWaitsForTheWholeBodyOnlyOn200) {
  const std::string body = manifestBody();
  // Captured by reference, so changing it further down switches the reply of the running server.
  // This is done between requests, when no handler is reading it.
  int status = 200;
  LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
    LoopbackHttpServer::Response reply{status, body};
    reply.contentType = "application/octet-stream";
    // Sending the body in pieces of 20 bytes with pauses of 150 ms leaves a gap between the
    // headers and the end of the body. A sender that returned on the headers alone would find
    // repliesSent still at 0.
    reply.pieceBytes = 20;
    reply.pieceDelayMs = 150;
    return reply;
  });
  const RestSender sender(baseOf(server), timeoutMs);

  ManifestStream received;
  EXPECT_EQ(sender.getToStream("/scenes/s/manifest/lights?format=binary", received).status_code(), 200);
  EXPECT_EQ(server.repliesSent(), 1) << "returned before the last piece was sent";
  ASSERT_TRUE(received.completeReceive());
  EXPECT_EQ(received.getEntries(), manifestEntries);
  EXPECT_EQ(server.requests().at(0).target, "/pryden/v1/scenes/s/manifest/lights?format=binary");

  // On a failure the sender returns without waiting for the body, so the count stays at 1 from the
  // first exchange, and the target stream is left empty.
  status = 404;
  std::stringbuf untouched;
  EXPECT_EQ(sender.getToStream("/scenes/s/manifest/lights?format=binary", untouched).status_code(), 404);
  EXPECT_EQ(server.repliesSent(), 1) << "waited for the body of a failure";
  EXPECT_TRUE(untouched.str().empty());
}

// The server answers 200, but 64 letters x are not a manifest and the receiving stream rejects
// them. The caller must then see 500 instead of the server's status, or it would take the
// unfinished stream for a complete one.
TEST(RestSenderTest, GetToStreamGives500WhenTheStreamRefusesTheBody) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
    LoopbackHttpServer::Response reply{200, std::string(64, 'x')};
    reply.contentType = "application/octet-stream";
    return reply;
  });
  const RestSender sender(baseOf(server), timeoutMs);
  LogCapture capture;
  ManifestStream received;
  EXPECT_EQ(sender.getToStream("/scenes/s/manifest/lights", received).status_code(), 500);
  EXPECT_TRUE(capture.contains(Level::Warning, "GET /scenes/s/manifest/lights: the reply body was refused"))
      << capture.text();
  EXPECT_FALSE(received.completeReceive());
}

}  // namespace
}  // namespace pryden::shared
