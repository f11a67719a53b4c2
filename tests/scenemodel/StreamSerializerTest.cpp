/*
 * Sends chunk streams through StreamSerializer into C++ REST SDK requests and responses and reads
 * them back, with a fake handler recording which entries arrive. The write helpers leave body,
 * content type and length on the message, and the same message is then handed to a Receiver that
 * has its own handler. Refused reads must leave that handler empty and log a warning, so the
 * failure tests check the return value, the handler and the captured log together. Entries are 180
 * bytes behind a 22-byte header, which is where the sizes in the expectations come from.
 */
#include "scenemodel/serialization/StreamSerializer.h"

#include <memory>

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "detail/FakeChunkHandler.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using test::chunkHeader;
using test::FakeChunkHandler;
using test::instanceBody;
using quillo::logging::Level;

// The entry magic the receiving handler is built with; a body whose entries carry another magic,
// such as HSEM, is refused.
constexpr std::uint32_t inst = detail::fourCc("INST");

// Receives into a fresh instance handler; answers the read's result.
struct Receiver {
  // Must stay declared before serializer: members are initialised in declaration order, and the
  // stream below is built from this pointer. The test keeps its own share of the handler so that
  // it can inspect what was received.
  std::shared_ptr<FakeChunkHandler> handler = std::make_shared<FakeChunkHandler>(inst, 180);
  StreamSerializer serializer{std::make_shared<ChunkStream>(handler)};
};

// The branch is chosen at compile time and the other one is discarded, so a response is never
// offered to readHttpRequest, which would not compile.
template <typename Message>
bool readInto(StreamSerializer& serializer, const Message& message) {
  if constexpr (std::is_same_v<Message, web::http::http_request>) {
    return serializer.readHttpRequest(message);
  } else {
    return serializer.readHttpResponse(message);
  }
}

// Takes the message by non-const reference because writing sets its body and headers, which the
// caller checks afterwards.
template <typename Message>
bool writeFrom(StreamSerializer& serializer, Message& message) {
  if constexpr (std::is_same_v<Message, web::http::http_request>) {
    return serializer.writeHttpRequest(message);
  } else {
    return serializer.writeHttpResponse(message);
  }
}

web::http::http_request newRequest() { return web::http::http_request(web::http::methods::PUT); }
web::http::http_response newResponse() { return web::http::http_response(web::http::status_codes::OK); }

// Passing null as contentType yields a message that has a body but no content type header.
template <typename Message>
Message messageWithBody(Message message, const std::vector<std::uint8_t>& bytes, const char* contentType) {
  // The body has to be set first: set_body on a byte vector also sets a content type of
  // application/octet-stream, which would otherwise replace the one under test.
  message.set_body(std::vector<unsigned char>(bytes.begin(), bytes.end()));
  if (contentType) {
    message.headers().set_content_type(contentType);
  } else {
    // Removing the header is needed because set_body has just added one.
    message.headers().remove(web::http::header_names::content_type);
  }
  return message;
}

template <typename Message>
void expectRoundTrip(Message message) {
  auto sender = test::instanceHandler(3);
  StreamSerializer out(std::make_shared<ChunkStream>(sender));
  // Three entries of 180 bytes give 540; the payload size leaves out the 22 header bytes that the
  // content length below includes.
  EXPECT_EQ(out.getPayloadSize(), 540u);
  ASSERT_TRUE(writeFrom(out, message));
  EXPECT_EQ(message.headers().content_type(), "application/octet-stream");
  // The header and the three entries: the REST listener takes no body without a length.
  EXPECT_EQ(message.headers().content_length(), 22u + 540u);

  // A second handler with no entries of its own, so whatever shows up in given has come through
  // the message.
  Receiver in;
  ASSERT_TRUE(readInto(in.serializer, message));
  EXPECT_EQ(in.serializer.getDataType(), SerializationDataType::Chunk);
  EXPECT_EQ(in.handler->given, sender->toSend);
  // The size was queried before the write, and the body was then read to its end; the sender's
  // entries must still have been taken in one go.
  EXPECT_EQ(sender->beginTakingCalls, 1);
}

TEST(StreamSerializerTest, RoundTripThroughRequestBody) { expectRoundTrip(newRequest()); }
TEST(StreamSerializerTest, RoundTripThroughResponseBody) { expectRoundTrip(newResponse()); }

TEST(StreamSerializerTest, BodyKeepsItsStreamAliveAfterTheSenderLetGo) {
  auto request = newRequest();
  {
    // The stream and its handler have no owner in the test besides this serializer, which dies at
    // the closing brace. The read below can therefore work only if the request's body keeps what
    // it needs.
    StreamSerializer out(std::make_shared<ChunkStream>(test::instanceHandler(2)));
    ASSERT_TRUE(out.writeHttpRequest(request));
  }
  Receiver in;
  ASSERT_TRUE(in.serializer.readHttpRequest(request));
  EXPECT_EQ(in.handler->given.size(), 2u);
}

TEST(StreamSerializerTest, WriteWithNothingToSendSetsNoBody) {
  // A missing stream and a stream without entries must look the same to the caller: false, no body
  // and the same warning.
  const struct {
    const char* name;
    std::shared_ptr<StreambufferInterface> stream;
  } cases[] = {
      {"no stream", nullptr},
      {"handler without entries", std::make_shared<ChunkStream>(test::instanceHandler(0))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    StreamSerializer serializer(c.stream);
    auto request = newRequest();
    auto response = newResponse();
    EXPECT_FALSE(serializer.writeHttpRequest(request));
    EXPECT_FALSE(serializer.writeHttpResponse(response));
    // A new message has no valid body stream, so this shows that the failed write did not attach
    // one, not even a bare header.
    EXPECT_FALSE(request.body().is_valid());
    EXPECT_FALSE(response.body().is_valid());
    EXPECT_TRUE(capture.contains(Level::Warning, "[StreamSerializer] Payload size is 0!"));
  }
}

TEST(StreamSerializerTest, RefusesOtherContentTypes) {
  // The match is exact: a parameter, other letter case, a trailing space and a missing header are
  // each refused although the body itself is well formed.
  const char* const contentTypes[] = {"application/octet-stream; charset=binary", "text/plain",
                                      "Application/Octet-Stream", "application/octet-stream ", nullptr};
  for (const char* contentType : contentTypes) {
    SCOPED_TRACE(contentType ? contentType : "none");
    kalvo::test::LogCapture capture;
    Receiver in;
    EXPECT_FALSE(in.serializer.readHttpRequest(messageWithBody(newRequest(), instanceBody(1), contentType)));
    EXPECT_FALSE(in.serializer.readHttpResponse(messageWithBody(newResponse(), instanceBody(1), contentType)));
    // The type stays Undefined and the handler empty because the refusal comes before the body has
    // any effect on the stream.
    EXPECT_EQ(in.serializer.getDataType(), SerializationDataType::Undefined);
    EXPECT_TRUE(in.handler->given.empty());
    EXPECT_TRUE(capture.contains(Level::Warning, "HTTP: content type is not application/octet-stream!"));
  }
}

TEST(StreamSerializerTest, RefusesReadWithoutStream) {
  kalvo::test::LogCapture capture;
  StreamSerializer serializer(nullptr);
  // Body and content type are valid here, so the missing stream is the one reason left for the
  // refusal.
  EXPECT_FALSE(serializer.readHttpRequest(messageWithBody(newRequest(), instanceBody(1), "application/octet-stream")));
  EXPECT_TRUE(capture.contains(Level::Warning, "[StreamSerializer] No stream set!"));
}

// Expects a size no larger than the input; resize would otherwise pad with zeros instead of
// cutting.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(StreamSerializerTest, RefusesMalformedBodiesAndLeavesTheHandlerUntouched) {
  // 22 + 3 * 180 = 562 bytes. Cutting 10 leaves 552 and appending one gives 563, while the header
  // goes on announcing 562.
  const auto good = instanceBody(3);
  auto longer = good;
  longer.push_back(0);
  const struct {
    const char* name;
    std::vector<std::uint8_t> body;
    const char* message;
  } cases[] = {
      {"empty", {}, "[ChunkStream] body is empty"},
      // The messages say how long their bodies are: a header announcing another length is
      // refused as soon as it is complete.
      {"header only", cut(good, 22), "[ChunkStream] header announces a body of 562 bytes, the body holds 22"},
      {"truncated entry", cut(good, good.size() - 10), "header announces a body of 562 bytes, the body holds 552"},
      {"one byte too many", longer, "header announces a body of 562 bytes, the body holds 563"},
      {"foreign entries", chunkHeader("CHNK", 22, 1, "HSEM", 180, 0), "entry magic \"HSEM\" is not \"INST\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    Receiver request;
    // Request and response each get their own Receiver, so nothing left over from the first
    // refusal can influence the second.
    EXPECT_FALSE(request.serializer.readHttpRequest(messageWithBody(newRequest(), c.body, "application/octet-stream")));
    EXPECT_EQ(request.serializer.getDataType(), SerializationDataType::Undefined);
    EXPECT_TRUE(request.handler->given.empty());
    Receiver response;
    EXPECT_FALSE(
        response.serializer.readHttpResponse(messageWithBody(newResponse(), c.body, "application/octet-stream")));
    EXPECT_TRUE(response.handler->given.empty());
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
  }
}

TEST(StreamSerializerTest, MessageWithoutBodyIsEmpty) {
  kalvo::test::LogCapture capture;
  Receiver in;
  auto request = newRequest();
  // Set by hand since no set_body call does it; without it the content type check would refuse the
  // message before the empty body is noticed.
  request.headers().set_content_type("application/octet-stream");
  EXPECT_FALSE(in.serializer.readHttpRequest(request));
  EXPECT_TRUE(capture.contains("[ChunkStream] body is empty"));
}

// Accepts any bytes and recognises nothing.
class BlindStream final : public StreambufferInterface {
public:
  std::uint64_t getPayloadSize() const override { return 0; }
  SerializationDataType getDataType() const override { return SerializationDataType::Undefined; }
  // Reports success so that the undefined data type remains as the reason for the read to fail.
  bool completeReceive() override { return true; }

protected:
  // Returning eof would signal a failed write; not_eof turns that one value into another and
  // passes the rest through, so bytes are accepted and dropped.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

TEST(StreamSerializerTest, UnrecognisedContentIsAFailure) {
  kalvo::test::LogCapture capture;
  StreamSerializer serializer(std::make_shared<BlindStream>());
  EXPECT_FALSE(serializer.readHttpResponse(messageWithBody(newResponse(), {1, 2, 3}, "application/octet-stream")));
  // Only the request path logs this warning. The response has to be read first, because both reads
  // share one capture and the request's warning would make this check fail.
  EXPECT_FALSE(capture.contains("Undefined serialization data type!"));
  EXPECT_FALSE(serializer.readHttpRequest(messageWithBody(newRequest(), {1, 2, 3}, "application/octet-stream")));
  EXPECT_TRUE(capture.contains(Level::Warning, "[StreamSerializer] Undefined serialization data type!"));
}

TEST(StreamSerializerTest, RangeBufferIsNotOffered) {
  StreamSerializer serializer(std::make_shared<ChunkStream>(test::instanceHandler(1)));
  // The stream does hold an entry of 180 bytes, so the empty result is not for lack of data.
  EXPECT_TRUE(serializer.getRangeBuffer(0, 100).empty());
}

}  // namespace
}  // namespace pryden::shared
