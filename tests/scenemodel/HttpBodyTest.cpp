/*
 * Checks how setBody puts binary bytes into an HTTP request or response and how readBodyBytes gets
 * them back under a size limit. The limit tests fill a message from pattern, read it in the same
 * process and compare. readBodyBytes has two outcomes here: a set of bytes, which may be empty, or
 * a false result for a body over the limit. expectRangeBody serves both message types and covers
 * the setBody form that sends part of a shared buffer.
 */
#include "scenemodel/serialization/detail/HttpBody.h"

#include <memory>
#include <numeric>
#include <vector>

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace pryden::shared::detail {
namespace {

using quillo::logging::Level;

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7);
  }
  return bytes;
}

TEST(HttpBodyTest, BytesBodyRoundTripsWithinTheLimit) {
  // A body exactly as long as the limit still passes. 12289 is 4096 + 8192 + 1, one byte past a
  // first step of 4096 and one doubling.
  const struct {
    std::size_t size;
    std::uint64_t limit;
  } cases[] = {{0, 0},       {1, 1},       {100, 100}, {100, ~std::uint64_t{0}},
               // Around the reader's first step and its doublings.
               {4096, 4096}, {4097, 4097}, {12289, ~std::uint64_t{0}},
               {(1u << 20) + 3, (1u << 20) + 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    web::http::http_response response(web::http::status_codes::OK);
    setBody(response, pattern(c.size));
    EXPECT_EQ(getContentType(response), octetStreamContentType);
    const auto bytes = readBodyBytes(response, c.limit);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, pattern(c.size));
  }
}

TEST(HttpBodyTest, BytesBodyBeyondTheLimitIsRefused) {
  // Limit 0 lets only an empty body through, so a single byte is already too many.
  const struct {
    std::size_t size;
    std::uint64_t limit;
  } cases[] = {{1, 0}, {101, 100}, {4097, 4096}, {(1u << 20) + 1, 1u << 20}, {3u << 20, (1u << 20) + 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    kalvo::test::LogCapture capture;
    web::http::http_request request(web::http::methods::PUT);
    setBody(request, pattern(c.size));
    EXPECT_FALSE(readBodyBytes(request, c.limit));
    EXPECT_TRUE(capture.contains(Level::Warning, "[Network] - binary body exceeds the limit of " +
                                                     std::to_string(c.limit) + " bytes"));
  }
}

TEST(HttpBodyTest, MessageWithoutBodyGivesNoBytes) {
  const web::http::http_request request(web::http::methods::GET);
  // No body is a valid result without bytes, distinct from the false result of a refused body.
  const auto bytes = readBodyBytes(request, 10);
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->empty());
}


template <typename Message>
void expectRangeBody(Message message) {
  auto payload = std::make_shared<std::vector<std::uint8_t>>(1000);
  // The values wrap after 255, so byte 300 holds 44; the expected value below wraps the same way.
  std::iota(payload->begin(), payload->end(), std::uint8_t{0});
  const std::span<const std::uint8_t> part(payload->data() + 300, 400);
  // The span only points into the vector, so its owner has to go along with it.
  setBody(message, part, payload);
  payload.reset();  // the body keeps the bytes alive

  EXPECT_EQ(message.headers().content_type(), "application/octet-stream");
  EXPECT_EQ(message.headers().content_length(), 400u);
  const auto body = message.extract_vector().get();
  ASSERT_EQ(body.size(), 400u);
  for (std::size_t i = 0; i < body.size(); ++i) {
    ASSERT_EQ(body[i], static_cast<std::uint8_t>(300 + i)) << i;
  }
}

TEST(HttpBodyTest, ByteRangeBodyOfARequest) {
  expectRangeBody(web::http::http_request(web::http::methods::PUT));
}

TEST(HttpBodyTest, ByteRangeBodyOfAResponse) {
  expectRangeBody(web::http::http_response(web::http::status_codes::OK));
}

TEST(HttpBodyTest, ContentTypeAsSent) {
  web::http::http_request request(web::http::methods::PUT);
  EXPECT_EQ(getContentType(request), "");
  request.headers().set_content_type("application/octet-stream; charset=x");
  EXPECT_EQ(getContentType(request), "application/octet-stream; charset=x");
}

}  // namespace
}  // namespace pryden::shared::detail
