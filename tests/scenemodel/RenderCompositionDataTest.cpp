/*
 * Exercises the binary payload that carries a render composition: a 21-byte header, then the
 * composition as JSON, the trace text and the raw pixels. A sender goes from setComposition() to
 * toBytes() or an HTTP write call, a receiver through fromBytes() or an HTTP read call, and the
 * tests compare both ends. Payloads come either from the class itself or from a builder that
 * assembles them by hand, so that header and JSON can disagree. Refusals are checked by the return
 * value, the logged warning and the state the receiver still holds.
 */
#include "scenemodel/serialization/RenderCompositionData.h"

#include <cstring>
#include <functional>
#include <string>

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "scenemodel/RenderCompositionJson.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::cg::Image;
using quillo::logging::Level;

const quillo::data::Uuid sceneId = quillo::data::uuidFromString("0a1b2c3d-4e5f-4a6b-9c7d-8e9f0a1b2c3d");

// The pixel bytes run from 0xA0 to 0xAF, all different, so a shifted copy shows up in a memcmp.
// The ticket is nonzero so that its loss in transit can be seen.
std::shared_ptr<RenderComposition> composition2x2(const std::string& info = "i", const std::string& trace = "") {
  auto image = std::make_unique<Image>();
  image->width = 2;
  image->height = 2;
  image->depth = 1;
  image->channelCount = 4;
  image->bitsPerPixel = 32;
  image->imageDataType = quillo::cg::ImageDataType::Int8;
  // Four pixels of 32 bits take 16 bytes, which must be allocated before the loop writes them.
  // EXPECT_TRUE is needed because the ASSERT macros return without a value and do not compile in a
  // function that returns one.
  EXPECT_TRUE(image->allocateData(16));
  for (int i = 0; i < 16; ++i) {
    image->data()[i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  auto composition = std::make_shared<RenderComposition>(sceneId, std::move(image));
  composition->info = info;
  composition->target = {1, 0};
  composition->ticket = 4711;
  composition->traceStatistics = trace;
  return composition;
}

std::vector<std::uint8_t> payloadOf(std::shared_ptr<RenderComposition> composition) {
  RenderCompositionData data;
  EXPECT_TRUE(data.setComposition(std::move(composition)));
  return data.toBytes();
}

// A payload with its own header around the given JSON text, trace and pixels.
std::vector<std::uint8_t> payload(const std::string& json, const std::string& trace, std::size_t pixels) {
  // Length, data type and a 32-bit data size take 6 bytes, and three entries of a tag byte plus a
  // 32-bit length take 15, which makes 21. The entries are ordered JSON (9), pixels (7), trace
  // (8), but the data follows as JSON, trace, pixels.
  std::vector<std::uint8_t> bytes(21);
  bytes[0] = 21;
  bytes[1] = 6;
  // Counts only the data behind the header: 21 characters of JSON, no trace and 4 pixel bytes
  // store 25 here, in a vector of 46 bytes.
  detail::storeU32(bytes.data() + 2, static_cast<std::uint32_t>(json.size() + trace.size() + pixels));
  bytes[6] = 9;
  detail::storeU32(bytes.data() + 7, static_cast<std::uint32_t>(json.size()));
  bytes[11] = 7;
  detail::storeU32(bytes.data() + 12, static_cast<std::uint32_t>(pixels));
  bytes[16] = 8;
  detail::storeU32(bytes.data() + 17, static_cast<std::uint32_t>(trace.size()));
  bytes.insert(bytes.end(), json.begin(), json.end());
  bytes.insert(bytes.end(), trace.begin(), trace.end());
  for (std::size_t i = 0; i < pixels; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(i));
  }
  return bytes;
}

template <typename Message>
Message withBody(Message message, const std::vector<std::uint8_t>& bytes, const char* contentType) {
  // Setting a byte vector as the body fills in a content type by itself, so the wanted type is set
  // explicitly afterwards.
  message.set_body(std::vector<unsigned char>(bytes.begin(), bytes.end()));
  message.headers().set_content_type(contentType);
  return message;
}

// The offsets and tags are written out as numbers, so a change to the byte layout fails here even
// if sender and receiver change together.
TEST(RenderCompositionDataTest, PayloadLayout) {
  const auto sent = composition2x2("i", "tr");
  const std::string json = writeRenderComposition(*sent).serialize();
  RenderCompositionData data;
  ASSERT_TRUE(data.setComposition(sent));
  EXPECT_EQ(data.getDataType(), SerializationDataType::RenderComposition);
  EXPECT_EQ(data.getJsonLength(), json.size());
  EXPECT_EQ(data.getTraceLength(), 2u);
  EXPECT_EQ(data.getPixelLength(), 16u);
  EXPECT_EQ(data.getPayloadSize(), json.size() + 2 + 16);

  const auto bytes = data.toBytes();
  ASSERT_EQ(bytes.size(), 21 + json.size() + 2 + 16);
  EXPECT_EQ(bytes[0], 21);
  EXPECT_EQ(bytes[1], 6);
  EXPECT_EQ(detail::loadU32(&bytes[2]), data.getPayloadSize());
  EXPECT_EQ(bytes[6], 9);
  EXPECT_EQ(detail::loadU32(&bytes[7]), json.size());
  EXPECT_EQ(bytes[11], 7);
  EXPECT_EQ(detail::loadU32(&bytes[12]), 16u);
  EXPECT_EQ(bytes[16], 8);
  EXPECT_EQ(detail::loadU32(&bytes[17]), 2u);
  // JSON, then the trace, then the pixels.
  EXPECT_EQ(std::string(bytes.begin() + 21, bytes.begin() + 21 + json.size()), json);
  EXPECT_EQ(std::string(bytes.begin() + 21 + json.size(), bytes.begin() + 23 + json.size()), "tr");
  // The pixels start 23 bytes plus the JSON behind the beginning: 21 for the header and 2 for the
  // trace "tr".
  EXPECT_EQ(0, std::memcmp(bytes.data() + 23 + json.size(), sent->image->data(), 16));
}

TEST(RenderCompositionDataTest, RoundTripThroughBytes) {
  const auto sent = composition2x2("i", "frame 3: 12 ms");
  const auto bytes = payloadOf(sent);
  RenderCompositionData in;
  ASSERT_TRUE(in.fromBytes(bytes, bytes.size()));
  const auto& got = in.getComposition();
  ASSERT_TRUE(got && got->image);
  EXPECT_EQ(got->id, sceneId);
  EXPECT_EQ(got->info, "i");
  EXPECT_EQ(got->target, (RenderTargetId{1, 0}));
  EXPECT_EQ(got->ticket, 0u);  // the ticket does not travel
  EXPECT_EQ(got->traceStatistics, "frame 3: 12 ms");
  EXPECT_EQ(got->image->width, 2);
  ASSERT_EQ(got->image->dataSize(), 16u);
  EXPECT_EQ(0, std::memcmp(got->image->data(), sent->image->data(), 16));
  // What was received can be sent on unchanged.
  EXPECT_EQ(in.toBytes(), bytes);
}

template <typename Message>
void expectHttpRoundTrip(Message message) {
  const auto sent = composition2x2("info", "trace");
  RenderCompositionData out;
  ASSERT_TRUE(out.setComposition(sent));
  // The branch is chosen at compile time, so the request calls are not instantiated for a
  // response, nor the response calls for a request.
  if constexpr (std::is_same_v<Message, web::http::http_request>) {
    ASSERT_TRUE(out.writeHttpRequest(message));
  } else {
    ASSERT_TRUE(out.writeHttpResponse(message));
  }
  EXPECT_EQ(message.headers().content_type(), "application/octet-stream");
  RenderCompositionData in;
  if constexpr (std::is_same_v<Message, web::http::http_request>) {
    ASSERT_TRUE(in.readHttpRequest(message));
  } else {
    ASSERT_TRUE(in.readHttpResponse(message));
  }
  ASSERT_TRUE(in.getComposition() && in.getComposition()->image);
  EXPECT_EQ(in.getComposition()->traceStatistics, "trace");
  ASSERT_EQ(in.getComposition()->image->dataSize(), 16u);
  EXPECT_EQ(0, std::memcmp(in.getComposition()->image->data(), sent->image->data(), 16));
}

TEST(RenderCompositionDataTest, RoundTripThroughRequestBody) {
  expectHttpRoundTrip(web::http::http_request(web::http::methods::PUT));
}
TEST(RenderCompositionDataTest, RoundTripThroughResponseBody) {
  expectHttpRoundTrip(web::http::http_response(web::http::status_codes::OK));
}

// The JSON claims 100 bytes, but the header announces 16 and only 16 follow. Going by DataSize
// would read 84 bytes past the end of the payload.
TEST(RenderCompositionDataTest, PixelsComeFromTheHeaderLengthNotTheJsonSize) {
  const std::string json = R"({"RenderComposition":{"Image":{"DataSize":100,"Width":2,"Height":2}}})";
  const auto bytes = payload(json, "", 16);
  RenderCompositionData in;
  ASSERT_TRUE(in.fromBytes(bytes, bytes.size()));
  ASSERT_EQ(in.getComposition()->image->dataSize(), 16u);
  EXPECT_EQ(in.getComposition()->image->data()[15], 15);
}

TEST(RenderCompositionDataTest, ImageWithoutPixelsKeepsItsDeclaredSize) {
  // A description without pixel memory sends no pixels: there are none to read.
  auto described = std::make_shared<RenderComposition>(sceneId, std::make_unique<Image>());
  // Declares a size without allocating, so the header announces 0 pixel bytes while the 64 travels
  // in the JSON. The pixel length of 0 must not overwrite it on arrival.
  described->image->setDataSize(64);
  const auto bytes = payloadOf(described);
  RenderCompositionData in;
  ASSERT_TRUE(in.fromBytes(bytes, bytes.size()));
  EXPECT_EQ(in.getPixelLength(), 0u);
  EXPECT_EQ(in.getComposition()->image->dataSize(), 64u);
  EXPECT_FALSE(in.getComposition()->image->hasData());
}

// Takes the bytes by value, so an edit leaves the caller's valid payload intact for the next case.
std::vector<std::uint8_t> changed(std::vector<std::uint8_t> bytes, const std::function<void(std::vector<std::uint8_t>&)>& f) {
  f(bytes);
  return bytes;
}

// The cases range from header errors through lengths that contradict the byte count to JSON that
// cannot be used. The expected warning shows which check refused, so a case cannot pass because of
// an unrelated failure.
TEST(RenderCompositionDataTest, RefusesMalformedPayloadsAndKeepsWhatItHad) {
  const auto good = payloadOf(composition2x2("i", "tt"));
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"shorter than a header", {21, 6, 0, 0}, "[RenderCompositionData] Payload shorter than its header: 4 bytes"},
      {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 21),
       "trace 2, pixels 16) do not match the 0 data bytes received"},
      {"wrong header length", changed(good, [](auto& b) { b[0] = 22; }), "[RenderCompositionData] Wrong header length: 22"},
      {"wrong data type", changed(good, [](auto& b) { b[1] = 13; }), "[RenderCompositionData] Wrong data type: 13"},
      {"wrong JSON tag", changed(good, [](auto& b) { b[6] = 7; }), "[RenderCompositionData] Wrong tag at offset 6: 7"},
      {"wrong trace tag", changed(good, [](auto& b) { b[16] = 0; }), "[RenderCompositionData] Wrong tag at offset 16: 0"},
      {"all lengths zero", payload("", "", 0), "[RenderCompositionData] Header announces no data"},
      {"JSON length beyond the bytes", changed(good, [](auto& b) { detail::storeU32(&b[7], 0xfffffff0u); }),
       "(JSON 4294967280, trace 2, pixels 16) do not match the"},
      {"pixel length beyond the bytes", changed(good, [](auto& b) { detail::storeU32(&b[12], 17); }),
       "pixels 17) do not match the"},
      {"lengths that wrap 32 bits", changed(good, [&](auto& b) {
         // The pixel length 4294967295 plus a trace length of 19 is 2^32 + 18, which 32 bits cut
         // to 18, the true sum of 2 trace and 16 pixel bytes. The lengths must be added in a wider
         // type, or this header would seem to fit.
         detail::storeU32(&b[12], 0xffffffffu);
         detail::storeU32(&b[17], 2u + 16u + 1u);  // JSON + trace + pixels wraps to the byte count in 32 bits
       }),
       "trace 19, pixels 4294967295) do not match the"},
      {"truncated pixels", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "trace 2, pixels 16) do not match the"},
      {"trailing bytes", changed(good, [](auto& b) { b.push_back(0); }), "trace 2, pixels 16) do not match the"},
      {"invalid JSON", payload("{\"RenderComposition\":", "", 4), "[RenderCompositionData] Invalid composition JSON"},
      {"malformed scene id", payload(R"({"RenderComposition":{"Id":"xyz","Image":{}}})", "", 4),
       "[RenderCompositionData] Invalid composition JSON: invalid uuid string"},
      {"no composition", payload(R"({"Camera":{}})", "", 4), "[RenderCompositionData] Payload holds no render composition"},
      {"no image", payloadOf([] {
         // Sending accepts a composition without an image, so this payload is well formed and it
         // is the receiver that refuses it.
         auto c = composition2x2();
         c->image.reset();
         return c;
       }()),
       "[RenderCompositionData] Render composition without an image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    // Loads a valid payload first, to show that a refused one replaces nothing: the composition
    // stays the same object and toBytes() still gives the earlier bytes.
    RenderCompositionData in;
    ASSERT_TRUE(in.fromBytes(good, good.size()));
    const auto before = in.getComposition();
    EXPECT_FALSE(in.fromBytes(c.bytes, c.bytes.size()));
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
    EXPECT_EQ(in.getComposition(), before);
    EXPECT_EQ(in.toBytes(), good);

    // The same bytes in an HTTP body must leave a new object empty, even where the header was
    // valid and only the JSON was refused.
    RenderCompositionData fresh;
    EXPECT_FALSE(fresh.readHttpResponse(withBody(web::http::http_response(web::http::status_codes::OK), c.bytes,
                                                 "application/octet-stream")));
    EXPECT_FALSE(fresh.getComposition());
    EXPECT_EQ(fresh.getPayloadSize(), 0u);
  }
}

// The byte count must equal the size of the vector. A count of 0 for an empty vector does match,
// but is refused as no payload.
TEST(RenderCompositionDataTest, RefusesAByteCountOtherThanTheBytesGiven) {
  const auto good = payloadOf(composition2x2());
  kalvo::test::LogCapture capture;
  RenderCompositionData in;
  EXPECT_FALSE(in.fromBytes(good, good.size() + 1));
  EXPECT_FALSE(in.fromBytes({}, 0));
  EXPECT_TRUE(capture.contains(Level::Warning, "[RenderCompositionData] No payload: 0 bytes read, 0 bytes given"));
}

// The 21 header bytes can be parsed without the data behind them.
TEST(RenderCompositionDataTest, ParseHeaderKeepsTheLengthsOnFailure) {
  const auto good = payloadOf(composition2x2("i", "tt"));
  RenderCompositionData data;
  ASSERT_TRUE(data.parseHeader(std::span(good).first(21)));
  EXPECT_EQ(data.getTraceLength(), 2u);
  EXPECT_EQ(data.getPixelLength(), 16u);
  auto bad = std::vector<std::uint8_t>(good.begin(), good.begin() + 21);
  bad[11] = 9;
  kalvo::test::LogCapture capture;
  EXPECT_FALSE(data.parseHeader(bad));
  // The first byte still says 21 but only 20 bytes are given, so the declared length and the
  // actual one both need checking.
  EXPECT_FALSE(data.parseHeader(std::span(good).first(20)));
  EXPECT_EQ(data.getPixelLength(), 16u);
  EXPECT_TRUE(capture.contains(Level::Warning, "[RenderCompositionData] Wrong tag at offset 11: 9"));
  EXPECT_TRUE(capture.contains(Level::Warning, "[RenderCompositionData] Wrong header length: 21 (20 bytes)"));
}

// A refused null composition leaves nothing to send, which shows as empty vectors from the byte
// calls and as false from the HTTP calls, with the request body left unset.
TEST(RenderCompositionDataTest, NothingToSend) {
  kalvo::test::LogCapture capture;
  RenderCompositionData data;
  EXPECT_FALSE(data.setComposition(nullptr));
  EXPECT_TRUE(data.buildHeader().empty());
  EXPECT_TRUE(data.toBytes().empty());
  web::http::http_request request(web::http::methods::PUT);
  web::http::http_response response(web::http::status_codes::OK);
  EXPECT_FALSE(data.writeHttpRequest(request));
  EXPECT_FALSE(data.writeHttpResponse(response));
  EXPECT_FALSE(request.body().is_valid());
  EXPECT_TRUE(capture.contains(Level::Warning, "[RenderCompositionData] No composition given"));
  EXPECT_TRUE(capture.contains(Level::Warning, "[RenderCompositionData] Payload size is 0!"));
}

// The content type must match as a whole, so even a parameter after application/octet-stream leads
// to a refusal. The right type with no bytes gets a warning of its own.
TEST(RenderCompositionDataTest, RefusesBodiesThatAreNotOctetStreams) {
  const auto good = payloadOf(composition2x2());
  const struct {
    const char* name;
    web::http::http_request request;
    const char* message;
  } cases[] = {
      {"text", withBody(web::http::http_request(web::http::methods::PUT), good, "text/plain"),
       "HTTP: content type is not application/octet-stream!"},
      {"parameters", withBody(web::http::http_request(web::http::methods::PUT), good,
                              "application/octet-stream; charset=binary"),
       "HTTP: content type is not application/octet-stream!"},
      {"no body", withBody(web::http::http_request(web::http::methods::PUT), {}, "application/octet-stream"),
       "Empty body"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    RenderCompositionData in;
    EXPECT_FALSE(in.readHttpRequest(c.request));
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
  }
}

}  // namespace
}  // namespace pryden::shared
