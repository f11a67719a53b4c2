#include "scenemodel/serialization/detail/HttpBody.h"

#include <memory>
#include <numeric>
#include <vector>

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

namespace pryden::shared::detail {
namespace {

template <typename Message>
void expectRangeBody(Message message) {
  auto payload = std::make_shared<std::vector<std::uint8_t>>(1000);
  std::iota(payload->begin(), payload->end(), std::uint8_t{0});
  const std::span<const std::uint8_t> part(payload->data() + 300, 400);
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
