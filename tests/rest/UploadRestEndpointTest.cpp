/*
 * Drives uploads over HTTP: a test opens an upload on the fixture's server, sends pieces with PUT
 * and asks for progress with GET. A piece must start where the last one ended; 206 means that more
 * is missing, and 201 that the upload was complete and handed over. The tests then compare the
 * bytes in the sink, or check that a refused request left the upload unchanged. Warnings are
 * captured from the log because several failures share one status code.
 */
#include "rest/UploadRestEndpoint.h"

#include <thread>

#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::patternBytes;
using kalvo::test::RequestSpec;
using kalvo::test::UploadFixture;
using quillo::data::Identifier;
using quillo::logging::Level;

// Builds a Content-Range value whose end is inclusive: range(0, 99, 250) gives "bytes 0-99/250"
// and describes 100 bytes.
std::string range(std::uint64_t start, std::uint64_t end, std::uint64_t total) {
  return "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" + std::to_string(total);
}

TEST(UploadRestEndpointTest, PiecesArriveInOrderAndTheUploadIsHandedOver) {
  UploadFixture server;
  const Identifier id = server.open(250);
  ASSERT_TRUE(id.isAssigned());

  HttpReply reply = server.get(id);
  EXPECT_EQ(reply.status, 206);
  EXPECT_EQ(reply.header("X-Upload-Content-Length"), "250");
  // Replies name the number of bytes received as the end, unlike requests, whose end is the last
  // byte's index. Nothing received is thus 0-0, and the piece 0-99 is answered with 0-100.
  EXPECT_EQ(reply.header("Content-Range"), "bytes 0-0/250");

  reply = server.put(id, range(0, 99, 250), patternBytes(0, 100));
  EXPECT_EQ(reply.status, 206);
  EXPECT_EQ(reply.header("Range"), "bytes=0-100");
  reply = server.get(id);
  EXPECT_EQ(reply.status, 206);
  EXPECT_EQ(reply.header("Content-Range"), "bytes 0-100/250");

  // Header names compare without regard to case.
  reply = server.send({"PUT", server.path(id), {},
                       {{"content-type", "application/octet-stream"}, {"content-range", range(100, 199, 250)}},
                       patternBytes(100, 100)});
  EXPECT_EQ(reply.status, 206);
  EXPECT_EQ(reply.header("Range"), "bytes=0-200");

  // The last 50 bytes complete the upload, which changes the answer from 206 to 201. The unit in
  // capitals is accepted here as well.
  reply = server.put(id, "BYTES 200-249/250", patternBytes(200, 50));
  EXPECT_EQ(reply.status, 201);
  EXPECT_EQ(reply.header("Range"), "bytes=0-250");

  ASSERT_EQ(server.sink().delivered.size(), 1u);
  const auto& bytes = server.sink().delivered[0];
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), patternBytes(0, 250));
  // Handing over forgets the id, so progress requests and further pieces both find nothing.
  EXPECT_EQ(server.get(id).status, 404);
  EXPECT_EQ(server.put(id, range(0, 9, 250), patternBytes(0, 10)).status, 404);
}

// Starts from 200 of 250 bytes, sends one bad piece after another and checks that progress stays
// at 200. The cases share one upload, so a piece accepted by mistake would also upset the cases
// after it.
TEST(UploadRestEndpointTest, RefusedPiecesLeaveTheUploadAsItWas) {
  UploadFixture server;
  const Identifier id = server.open(250);
  ASSERT_EQ(server.put(id, range(0, 99, 250), patternBytes(0, 100)).status, 206);
  ASSERT_EQ(server.put(id, range(100, 199, 250), patternBytes(100, 100)).status, 206);

  const struct {
    const char* name;
    std::string range;
    std::string body;
    std::string contentType;
    int status;
    std::string log;
  } cases[] = {
      {"repeated piece", range(100, 199, 250), patternBytes(100, 100), "application/octet-stream", 409,
       "[Upload] 'Content-Range' start does not match last upload end. ID=" + id.toString()},
      {"other total", range(200, 249, 300), patternBytes(200, 50), "application/octet-stream", 400,
       "[Upload] 'Content-Range' byte size (300) does not match handler byte size (250). ID=" + id.toString()},
      {"longer than missing", range(200, 299, 250), patternBytes(200, 100), "application/octet-stream", 413,
       "exception while reading binary data from request"},
      {"no range", "", patternBytes(200, 50), "application/octet-stream", 400,
       "[Upload] has no 'Content-Range'. (ID=" + id.toString() + ")"},
      {"range with =", "bytes=200-249/250", patternBytes(200, 50), "application/octet-stream", 400,
       "[Upload] Error parsing 'Content-Range' for upload ID=" + id.toString()},
      {"range without digits", "bytes x-249/250", patternBytes(200, 50), "application/octet-stream", 400,
       "[Upload] Error parsing 'Content-Range' for upload ID=" + id.toString()},
      {"charset", range(200, 249, 250), patternBytes(200, 50), "application/octet-stream; charset=binary", 415,
       "[Upload] is not a binary 'application/octet-stream'!" + id.toString()},
      {"empty body", range(200, 249, 250), "", "application/octet-stream", 400,
       "[Upload] Zero bytes uploaded. ID=" + id.toString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so a message from an earlier case cannot satisfy this one.
    kalvo::test::LogCapture log;
    EXPECT_EQ(server.put(id, c.range, c.body, c.contentType).status, c.status);
    EXPECT_TRUE(log.contains(Level::Warning, c.log)) << log.text();
    EXPECT_TRUE(log.contains(Level::Warning, "[Upload] handling PUT request failed!"));
    const HttpReply progress = server.get(id);
    EXPECT_EQ(progress.status, 206);
    EXPECT_EQ(progress.header("Content-Range"), "bytes 0-200/250");
  }
  // The end figure is not what decides: the body's length does.
  EXPECT_EQ(server.put(id, range(200, 200, 250), patternBytes(200, 50)).status, 201);
  const auto& bytes = server.sink().delivered.at(0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), patternBytes(0, 250));
}

TEST(UploadRestEndpointTest, AChunkedBodyIsRefusedBeforeItIsRead) {
  UploadFixture server;
  const Identifier id = server.open(10);
  // No Content-Length: the body's end would only be known once it has been read.
  const std::string chunked = "14\r\n" + patternBytes(0, 20) + "\r\n0\r\n\r\n";
  kalvo::test::LogCapture log;
  const HttpReply reply = server.send({"PUT", server.path(id), {},
                                       {{"Content-Type", "application/octet-stream"},
                                        {"Content-Range", range(0, 9, 10)},
                                        {"Transfer-Encoding", "chunked"}},
                                       chunked});
  EXPECT_EQ(reply.status, 411);
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] refused request body without a Content-Length")) << log.text();
  // No byte of the body may have reached the buffer.
  EXPECT_EQ(server.get(id).header("Content-Range"), "bytes 0-0/10");
}

// Malformed ids give 400, while well-formed ids that name no open upload give 404. The PUT
// requests are otherwise valid for the open upload, so only the id can be the reason for refusal.
TEST(UploadRestEndpointTest, IdsAreCheckedBeforeAnythingElse) {
  UploadFixture server;
  const Identifier id = server.open(10);
  const std::string base = "/pryden/v1/uploads/";
  const struct {
    std::string id;
    int getStatus;
    int putStatus;
    const char* putLog;
  } cases[] = {
      {"abc", 400, 400, "[Upload] invalid upload ID!"},
      {"-1", 400, 400, "[Upload] invalid upload ID!"},
      {" " + id.toString(), 400, 400, nullptr},
      {id.toString() + "x", 400, 400, "[Upload] invalid upload ID!"},
      {"99999999999999999999", 400, 400, "[Upload] invalid upload ID!"},
      {"0", 404, 404, "[Upload] upload ID is 0!"},
      {std::to_string(id.value ^ 1), 404, 404, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    RequestSpec get{"GET", base + c.id};
    // A bare space would split the request line, so it is sent as %20.
    if (c.id.front() == ' ') {
      get.path = base + "%20" + id.toString();
    }
    EXPECT_EQ(server.send(get).status, c.getStatus);
    kalvo::test::LogCapture log;
    // Takes the path from the GET request so that the escaped space is used here too.
    RequestSpec put{"PUT", get.path, {}, {{"Content-Type", "application/octet-stream"}, {"Content-Range", range(0, 9, 10)}},
                    patternBytes(0, 10)};
    EXPECT_EQ(server.send(put).status, c.putStatus);
    if (c.putLog != nullptr) {
      EXPECT_TRUE(log.contains(Level::Warning, c.putLog)) << log.text();
    }
  }
  // After all the refused requests the real upload is still open and empty. POST and DELETE must
  // not touch it either.
  EXPECT_EQ(server.get(id).header("Content-Range"), "bytes 0-0/10");
  EXPECT_EQ(server.send({"POST", base + id.toString()}).status, 405);
  EXPECT_EQ(server.send({"DELETE", base + id.toString()}).status, 405);
  EXPECT_TRUE(server.uploads().hasUpload(id));
}

// Compares two failures that both answer 500 but leave different states: without a repository the
// complete upload stays open, while a refusal by the receiver removes it.
TEST(UploadRestEndpointTest, HandOverFailures) {
  UploadFixture server;
  kalvo::test::LogCapture log;

  server.hasRepository = false;
  const Identifier noRepository = server.open(4);
  EXPECT_EQ(server.put(noRepository, range(0, 3, 4), "abcd").status, 500);
  EXPECT_TRUE(log.contains(Level::Warning, "[Upload] could not get application repository!"));
  // Complete but not handed over: reported as such, and no byte fits any more.
  EXPECT_EQ(server.get(noRepository).status, 200);
  // The start matches the 4 bytes received, so the piece is refused only because no room is left.
  EXPECT_EQ(server.put(noRepository, range(4, 4, 4), "e").status, 413);
  EXPECT_TRUE(server.sink().delivered.empty());

  server.hasRepository = true;
  server.sink().accept = false;
  const Identifier refused = server.open(4);
  EXPECT_EQ(server.put(refused, range(0, 3, 4), "abcd").status, 500);
  EXPECT_TRUE(log.contains(Level::Warning, "[Upload] Could not hand over upload! ID:" + refused.toString()));
  EXPECT_TRUE(log.contains(Level::Warning, "[Upload] handover failed!"));
  // Its buffer is freed at once rather than kept for an upload that can never complete.
  EXPECT_EQ(server.get(refused).status, 404);
  // These are the 4 bytes of the first upload, which is still open; those of the refused one are
  // no longer counted.
  EXPECT_EQ(server.uploads().openBytes(), 4u);
}

TEST(UploadRestEndpointTest, AnIdleUploadIsGoneWhenTheNextPieceArrives) {
  RestListenerOptions options;
  // Short enough for a test, while the sleep below lasts twice as long so that the upload has
  // surely expired.
  options.uploads.idleExpiry = std::chrono::milliseconds(300);
  UploadFixture server(options);
  const Identifier id = server.open(20);
  EXPECT_EQ(server.put(id, range(0, 9, 20), patternBytes(0, 10)).status, 206);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  // Capturing starts after the sleep, so the warning found below was logged while the late piece
  // was handled, not while the upload sat idle.
  kalvo::test::LogCapture log;
  EXPECT_EQ(server.put(id, range(10, 19, 20), patternBytes(10, 10)).status, 404);
  EXPECT_TRUE(log.contains(Level::Warning, "[Upload] dropped upload idle for too long. ID=" + id.toString()));
  EXPECT_EQ(server.uploads().openBytes(), 0u);
  EXPECT_TRUE(server.sink().delivered.empty());
}

TEST(UploadRestEndpointTest, ALargeBodyArrivesWhole) {
  UploadFixture server;
  // 3145745 bytes, far more than one socket read or write usually carries; the extra 17 keep the
  // size off any round block boundary.
  constexpr std::size_t size = 3 * 1024 * 1024 + 17;
  const Identifier id = server.open(size);
  const std::string bytes = patternBytes(0, size);
  EXPECT_EQ(server.put(id, range(0, size - 1, size), bytes).status, 201);
  const auto& delivered = server.sink().delivered.at(0);
  // char may be signed, so each one is cast before comparing: a byte 0xFF would otherwise be 255
  // on one side and -1 on the other. Passing both end iterators makes a difference in length fail
  // as well.
  EXPECT_TRUE(std::equal(delivered.begin(), delivered.end(), bytes.begin(), bytes.end(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

}  // namespace
}  // namespace pryden::shared
