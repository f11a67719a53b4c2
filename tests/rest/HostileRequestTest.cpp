/*
 * Sends malformed, oversized and foreign requests to a live listener and checks that each gets its
 * exact status while the stored state stays as it was. The fixture opens one upload of 120 bytes
 * and delivers its first half; after each refusal the tests ask for its progress again, so a
 * request that slipped through would be seen at once. A first table uses the ordinary client, a
 * second writes raw bytes for heads that such a client would not produce. At the end well-formed
 * requests open a second upload and complete the first, showing that the refusals did no lasting
 * harm.
 */
#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "logging/Log.h"
#include "rest/RestRouter.h"
#include "rest/UploadManager.h"
#include "rest/UploadRestEndpoint.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::ListenerFixture;
using kalvo::test::RequestSpec;
using kalvo::test::ScriptedEndpoint;
using kalvo::test::TestUploadHandler;
using kalvo::test::UploadSink;
using quillo::data::Identifier;

// The upload route and an opening route that announces its length the way the mesh endpoint does,
// both over one upload manager, and a record route that counts what reaches it.
class HostileRequestTest : public ::testing::Test {
protected:
  // The upload manager belongs to the listener, so the mesh handler reaches it through server.
  // That is fine inside the handler, which runs on a request, but not in the set-up callback
  // itself, which runs while server is still being constructed.
  HostileRequestTest()
      : server([this](RestRouter& router) {
          router.addRoute(RestRoute(u"/pryden/v1/uploads/{uploadId}"),
                          std::make_unique<UploadRestEndpoint>([this] { return &repository; }));
          router.addRoute(RestRoute(u"/pryden/v1/scenes/{sceneId}/meshes/{meshId}/{action}"),
                          std::make_unique<ScriptedEndpoint>(
                              [this](AsyncRequestData::Type, web::http::http_request& request, const RestRouteResult& route) {
                                if (!route.getIdParameter(u"meshId").isValid()) {
                                  // Logged because the table below demands a logged reason for
                                  // each refusal other than 404 and 405.
                                  LOG(WARNING) << "[REST] invalid mesh id";
                                  return web::http::http_response(400);
                                }
                                // 12 is the element size the announced length must be a multiple
                                // of: 120 is accepted as ten elements, 13 is refused. A missing
                                // header is passed on as an empty string. Status 0 means that the
                                // upload was opened, and becomes 201.
                                const auto opening = server.listener().uploads().openAnnounced(
                                    request.headers().has("X-Upload-Content-Length")
                                        ? request.headers().find("X-Upload-Content-Length")->second
                                        : std::string{},
                                    12, std::make_unique<TestUploadHandler>(sink));
                                return web::http::http_response(
                                    static_cast<web::http::status_code>(opening.status == 0 ? 201 : opening.status));
                              },
                              recordCalls));
        }, limits()) {}

  // Small limits let the tests cross them with little data. 4097 spaces exceed the JSON cap by one
  // byte, and a body of 1048577 bytes exceeds the upload cap of 1048576 by one.
  static RestListenerOptions limits() {
    RestListenerOptions options;
    options.maxJsonBodyBytes = 4096;
    options.uploads.maxUploadBytes = 1 << 20;
    options.uploads.maxOpenUploadBytes = 2 << 20;
    return options;
  }

  void SetUp() override {
    // Bytes 0 to 59 of 120 are stored here, which is the state the tests compare against. A
    // complete piece that does not finish the upload is answered 206.
    uploadId = server.listener().uploads().createUpload(std::make_unique<TestUploadHandler>(sink), 120);
    ASSERT_TRUE(uploadId.isAssigned());
    ASSERT_EQ(put(uploadPath(), "bytes 0-59/120", std::string(60, 'a')).status, 206);
  }

  std::string uploadPath() const { return "/pryden/v1/uploads/" + uploadId.toString(); }
  HttpReply put(const std::string& path, const std::string& range, const std::string& body) const {
    return server.send(
        {"PUT", path, {}, {{"Content-Type", "application/octet-stream"}, {"Content-Range", range}}, body});
  }

  std::shared_ptr<UploadSink> sink = std::make_shared<UploadSink>();
  // Counts the calls that reach the mesh handler. Declared before server, as are sink and
  // repository: the set-up callback copies this pointer while server is being constructed, so it
  // must exist by then.
  std::shared_ptr<std::atomic<int>> recordCalls = std::make_shared<std::atomic<int>>(0);
  ApplicationRepository repository;
  ListenerFixture server;
  Identifier uploadId;
};

TEST_F(HostileRequestTest, EachIsRefusedAndNothingStoredChanges) {
  // The port is part of what is checked, so it is taken from the running listener and put into the
  // foreign host names too. Those rows are then refused for the name and not for a wrong port.
  const std::string port = std::to_string(server.port());
  const std::string meshPath = "/pryden/v1/scenes/6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7/meshes/5/vertices";
  // The refused PUTs mostly carry the very piece the upload is waiting for. If one were let
  // through it would complete the upload, so the refusal cannot be owed to an unsuitable range.
  const std::string piece = "bytes 60-119/120";
  const std::vector<std::pair<std::string, std::string>> binary = {{"Content-Type", "application/octet-stream"},
                                                                   {"Content-Range", piece}};
  // Takes the headers by value, so each row extends its own copy and the shared list stays
  // unchanged.
  auto with = [](std::vector<std::pair<std::string, std::string>> headers,
                 std::initializer_list<std::pair<std::string, std::string>> more) {
    headers.insert(headers.end(), more);
    return headers;
  };
  // 1048584 is the first multiple of 12 above the cap of 1048576, so it is refused for its size
  // and not as a partial element. The all-ones length, 2^64 - 1, leaves a remainder of 3 when
  // divided by 12 and is still expected to get 413, so size takes precedence. The query row names
  // upload 0 in its path and the real one in its query; 404 shows that the path decides.
  const struct {
    const char* name;
    RequestSpec request;
    int status;
  } cases[] = {
      {"foreign host", {"PUT", uploadPath(), "evil.example:" + port, binary, std::string(60, 'x')}, 403},
      {"rebound name", {"PUT", uploadPath(), "localhost.evil.example:" + port, binary, std::string(60, 'x')}, 403},
      {"other port", {"GET", uploadPath(), "localhost:1"}, 403},
      {"no host", {"GET", uploadPath(), "-"}, 403},
      {"foreign origin", {"PUT", uploadPath(), "", with(binary, {{"Origin", "http://evil.example"}}), std::string(60, 'x')}, 403},
      {"null origin", {"PUT", uploadPath(), "", with(binary, {{"Origin", "null"}}), std::string(60, 'x')}, 403},
      {"cross-site fetch", {"PUT", uploadPath(), "", with(binary, {{"Sec-Fetch-Site", "cross-site"}}), std::string(60, 'x')}, 403},
      {"same-site fetch", {"GET", meshPath, "", {{"Sec-Fetch-Site", "same-site"}, {"X-Upload-Content-Length", "12"}}}, 403},
      {"oversized json", {"PUT", meshPath, "", {{"Content-Type", "application/json"}}, std::string(4097, ' ')}, 413},
      {"oversized body", {"PUT", uploadPath(), "", binary, std::string((1 << 20) + 1, 'x')}, 413},
      {"malformed length", {"PUT", uploadPath(), "", with(binary, {{"Content-Length", "60abc"}})}, 400},
      {"huge announced length", {"POST", meshPath, "", {{"X-Upload-Content-Length", "1048584"}}}, 413},
      {"all-ones announced length", {"POST", meshPath, "", {{"X-Upload-Content-Length", "18446744073709551615"}}}, 413},
      {"negative announced length", {"POST", meshPath, "", {{"X-Upload-Content-Length", "-12"}}}, 400},
      {"announced length with text", {"POST", meshPath, "", {{"X-Upload-Content-Length", "12abc"}}}, 400},
      {"announced length of partial elements", {"POST", meshPath, "", {{"X-Upload-Content-Length", "13"}}}, 400},
      {"negative record id", {"POST", "/pryden/v1/scenes/6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7/meshes/-2/vertices"}, 400},
      {"record id with text", {"POST", "/pryden/v1/scenes/6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7/meshes/5abc/vertices"}, 400},
      {"negative upload id", {"PUT", "/pryden/v1/uploads/-1", "", binary, std::string(60, 'x')}, 400},
      {"upload id with text", {"PUT", uploadPath() + "abc", "", binary, std::string(60, 'x')}, 400},
      {"dot segments", {"PUT", "/pryden/v1/uploads/../uploads/" + uploadId.toString(), "", binary, std::string(60, 'x')}, 400},
      {"encoded dot segments", {"GET", "/pryden/v1/uploads/%2E%2e/" + uploadId.toString()}, 400},
      {"encoded slashes", {"GET", "/pryden/v1/uploads/..%2f..%2fetc%2fpasswd"}, 400},
      {"query cannot redirect", {"PUT", "/pryden/v1/uploads/0?uploadId=" + uploadId.toString(), "", binary, std::string(60, 'x')}, 404},
      {"trace", {"TRACE", uploadPath()}, 405},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One capture for each request, so that an earlier refusal cannot supply the logged reason.
    kalvo::test::LogCapture log;
    const HttpReply reply = server.send(c.request);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(c.status == 404 || c.status == 405 || !log.messages().empty()) << "refused without a logged reason";
    // A refused opening must not leave an upload behind: the one from SetUp stays alone.
    EXPECT_EQ(server.listener().uploads().uploadCount(), 1u);
    const HttpReply progress = server.send({"GET", uploadPath()});
    // The second number is the count of bytes received, not the index of the last one: after bytes
    // 0 to 59 it reads 60.
    EXPECT_EQ(progress.header("Content-Range"), "bytes 0-60/120");
  }

  // Heads a well-behaved client never sends, byte for byte.
  const std::string host = "Host: 127.0.0.1:" + port + "\r\n";
  // Ends after a complete header line but without the blank line, so each row can add its own
  // length headers and close the head itself.
  const std::string upload = "PUT " + uploadPath() + " HTTP/1.1\r\n" + host +
                             "Content-Type: application/octet-stream\r\nContent-Range: " + piece + "\r\n";
  // Two equal lengths are refused like two different ones. In the chunked row 3c is hexadecimal
  // for 60, so the body is well formed and the 411 is for the missing length. The rows with an
  // absolute target carry a correct Host header, which shows that the target is checked in its own
  // right.
  const struct {
    const char* name;
    std::string text;
    int status;
  } raw[] = {
      {"negative length", upload + "Content-Length: -1\r\n\r\n", 400},
      {"two different lengths", upload + "Content-Length: 60\r\nContent-Length: 61\r\n\r\n" + std::string(61, 'x'), 400},
      {"the same length twice", upload + "Content-Length: 60\r\nContent-Length: 60\r\n\r\n" + std::string(60, 'x'), 400},
      {"length and chunks", upload + "Content-Length: 60\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"chunked body", upload + "Transfer-Encoding: chunked\r\n\r\n3c\r\n" + std::string(60, 'x') + "\r\n0\r\n\r\n", 411},
      {"no length", upload + "\r\n" + std::string(60, 'x'), 411},
      {"absolute target of a foreign host",
       "PUT http://evil.example" + uploadPath() + " HTTP/1.1\r\n" + host +
           "Content-Type: application/octet-stream\r\nContent-Range: " + piece + "\r\nContent-Length: 60\r\n\r\n" +
           std::string(60, 'x'),
       403},
      {"absolute target of another port",
       "GET http://localhost:1" + uploadPath() + " HTTP/1.1\r\n" + host + "\r\n", 403},
      {"authority target", "CONNECT 127.0.0.1:" + port + " HTTP/1.1\r\n" + host + "\r\n", 400},
  };
  for (const auto& c : raw) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture log;
    // Each row gets its own connection, as bytes left over from a refused request could be taken
    // for the start of the next one. The result of the send is ignored because the listener may
    // answer and close before it has taken everything; the answer is what counts.
    kalvo::test::HttpConnection connection(server.port());
    (void)connection.send(c.text);
    EXPECT_EQ(connection.read().status, c.status);
    EXPECT_FALSE(log.messages().empty()) << "refused without a logged reason";
    EXPECT_EQ(server.send({"GET", uploadPath()}).header("Content-Range"), "bytes 0-60/120");
  }
  // The seven calls expected next are the five POSTs with a bad announced length and the two with
  // a bad mesh id. The same-site request and the oversized JSON are turned away before the
  // handler.
  EXPECT_TRUE(sink->delivered.empty());
  // Only the requests that got past the peer checks reached the record route.
  EXPECT_EQ(*recordCalls, 7);
  // An absolute target naming this very listener is served like a path.
  EXPECT_EQ(server.send({"GET", "http://localhost:" + port + uploadPath()}).header("Content-Range"), "bytes 0-60/120");

  // The interface still works for a well-formed client.
  EXPECT_EQ(server.send({"POST", meshPath, "localhost:" + port, {{"X-Upload-Content-Length", "120"}}}).status, 201);
  // The 60 bytes complete the upload: 201 instead of 206, and one delivery to the sink. The upload
  // just opened on the mesh route has received nothing and adds none.
  EXPECT_EQ(put(uploadPath(), piece, std::string(60, 'b')).status, 201);
  EXPECT_EQ(sink->delivered.size(), 1u);
}

}  // namespace
}  // namespace pryden::shared
