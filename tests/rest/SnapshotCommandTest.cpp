/*
 * Checks how an image in memory becomes a PNG reply, and where the snapshot command can be
 * registered, with no server or render thread involved. twoRowImage builds an image with a known
 * value per row, writePngReply encodes it into a response, and the decoded body is compared by
 * pixel through decodedValue. Replies that must stay untouched start from status 418, so a change
 * would show.
 */
#include "rest/SnapshotCommand.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cpprest/http_msg.h>
#include <glm/gtc/packing.hpp>

#include "detail/PngImage.h"
#include "rest/SceneRestEndpoint.h"
#include "rest/StatusRestEndpoint.h"

namespace pryden::shared {
namespace {

using quillo::cg::Image;
using quillo::cg::ImageDataType;

// Takes the body out of the response, so call it once per response. The string is built from the
// byte range, which keeps the zero bytes of a PNG.
std::string bodyOf(web::http::http_response& response) {
  const auto bytes = response.extract_vector().get();
  return std::string(bytes.begin(), bytes.end());
}

// A 3 x 2 image stored bottom row first: the bottom row is one colour, the top row another.
std::unique_ptr<Image> twoRowImage(ImageDataType type, int channels, double bottom, double top) {
  auto image = std::make_unique<Image>();
  image->width = 3;
  image->height = 2;
  image->channelCount = channels;
  image->imageDataType = type;
  // Bytes per channel; the last branch covers both Int16 and Half. An RGBA image of 8-bit channels
  // gets 32 bits per pixel and 3 * 2 * 4 * 1 = 24 bytes in all.
  const std::size_t size = type == ImageDataType::Int8     ? 1
                           : type == ImageDataType::Double ? 8
                           : type == ImageDataType::Float  ? 4
                                                           : 2;
  image->bitsPerPixel = static_cast<int>(size * 8) * channels;
  EXPECT_TRUE(image->allocateData(3 * 2 * channels * size));
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 3 * channels; ++i) {
      // Channel 0 carries the row's value; the others stay 0 (alpha opaque).
      const bool isAlpha = channels == 4 && i % 4 == 3;
      // With one channel, i % channels is 0 throughout, so all grey samples carry the value. In
      // 8-bit RGBA a bottom value of 0.25 gives the pixel 64, 0, 0, 255.
      const double value = isAlpha ? 1.0 : (i % channels == 0 ? (row == 0 ? bottom : top) : 0.0);
      // Rows follow one another without padding. For half RGBA, row 1 and i = 4 give (12 + 4) * 2
      // = byte 32.
      std::uint8_t* at = image->data() + (row * 3 * channels + i) * size;
      switch (type) {
        // Adding 0.5 rounds to nearest: 0.25 * 255 + 0.5 = 64.25 is stored as 64.
        case ImageDataType::Int8: *at = static_cast<std::uint8_t>(value * 255.0 + 0.5); break;
        case ImageDataType::Int16: {
          const auto v = static_cast<std::uint16_t>(value * 65535.0 + 0.5);
          // Copied as bytes, since the buffer is addressed as single bytes and a cast pointer
          // would break the aliasing rules.
          std::memcpy(at, &v, 2);
          break;
        }
        case ImageDataType::Half: {
          const std::uint16_t v = glm::packHalf1x16(static_cast<float>(value));
          std::memcpy(at, &v, 2);
          break;
        }
        case ImageDataType::Float: {
          const auto v = static_cast<float>(value);
          std::memcpy(at, &v, 4);
          break;
        }
        default: std::memcpy(at, &value, 8); break;
      }
    }
  }
  return image;
}

// Channel c of the decoded pixel (x, y), y counted from the top of the file, as 0 to 1.
double decodedValue(const Image& image, int x, int y, int c) {
  // Assumes tightly packed rows. In a decoded RGBA image 3 wide, pixel (0, 1) starts at sample (1
  // * 3 + 0) * 4 = 12.
  const std::size_t index = (static_cast<std::size_t>(y) * image.width + x) * image.channelCount + c;
  if (image.imageDataType == ImageDataType::Int16) {
    std::uint16_t v = 0;
    std::memcpy(&v, image.data() + index * 2, 2);
    return v / 65535.0;
  }
  // Anything but Int16 is read as 8-bit, so the helper suits decoded PNGs and not the float images
  // used as input.
  return image.data()[index] / 255.0;
}

TEST(SnapshotCommandTest, EveryPixelTypeIsWrittenAsAPngWithTheTopRowFirst) {
  const struct {
    const char* name;
    ImageDataType type;
    int channels;
  } cases[] = {
      {"8-bit RGBA", ImageDataType::Int8, 4}, {"8-bit RGB", ImageDataType::Int8, 3},
      {"8-bit grey", ImageDataType::Int8, 1}, {"16-bit RGBA", ImageDataType::Int16, 4},
      {"half RGBA", ImageDataType::Half, 4},  {"float RGBA", ImageDataType::Float, 4},
      {"double RGB", ImageDataType::Double, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = twoRowImage(c.type, c.channels, 0.25, 1.0);
    // Starts at 418, so the 200 below must have been set by writePngReply.
    web::http::http_response response(418);
    ASSERT_TRUE(writePngReply(*image, response));
    EXPECT_EQ(response.status_code(), 200);
    EXPECT_EQ(response.headers().content_type(), "image/png");
    const std::string body = bodyOf(response);
    EXPECT_EQ(response.headers().content_length(), body.size());
    ASSERT_TRUE(kalvo::test::hasPngSignature(body));
    const auto decoded = kalvo::test::decodePng(body);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 3);
    EXPECT_EQ(decoded->height, 2);
    EXPECT_EQ(decoded->channelCount, c.channels);
    // The stored top row (1.0) is the file's first row.
    EXPECT_NEAR(decodedValue(*decoded, 1, 0, 0), 1.0, 1.0 / 255.0);
    // The tolerance is one 8-bit step. 0.25 comes back from an 8-bit file as 64 / 255, about
    // 0.251, which is well within it.
    EXPECT_NEAR(decodedValue(*decoded, 1, 1, 0), 0.25, 1.0 / 255.0);
  }
}

TEST(SnapshotCommandTest, BgrPixelsAreWrittenAsRgb) {
  auto image = twoRowImage(ImageDataType::Int8, 4, 1.0, 1.0);
  // Sets the flag and leaves the bytes alone, so the encoder has to swap channels 0 and 2 itself.
  image->isRgbInversed = true;
  web::http::http_response response;
  ASSERT_TRUE(writePngReply(*image, response));
  const auto decoded = kalvo::test::decodePng(bodyOf(response));
  ASSERT_TRUE(decoded);
  // Stored channel 0 is blue in BGR order.
  EXPECT_NEAR(decodedValue(*decoded, 0, 0, 0), 0.0, 1e-9);
  EXPECT_NEAR(decodedValue(*decoded, 0, 0, 2), 1.0, 1e-9);
}

TEST(SnapshotCommandTest, ImagesThatCannotBeEncodedLeaveTheResponseUnchanged) {
  // Each entry spoils one property of an image that could otherwise be encoded. Height 3 asks for
  // 3 * 3 * 4 = 36 bytes where 24 were allocated, so the encoder must compare sizes before it
  // reads.
  const struct {
    const char* name;
    std::function<void(Image&)> spoil;
  } cases[] = {
      {"no pixels", [](Image& image) { image.releaseData(); }},
      {"five channels", [](Image& image) { image.channelCount = 5; }},
      {"no width", [](Image& image) { image.width = 0; }},
      {"32-bit integers", [](Image& image) { image.imageDataType = ImageDataType::Int32; }},
      {"fewer bytes than pixels", [](Image& image) { image.height = 3; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = twoRowImage(ImageDataType::Int8, 4, 0.0, 1.0);
    c.spoil(*image);
    web::http::http_response response(418);
    EXPECT_FALSE(writePngReply(*image, response));
    EXPECT_EQ(response.status_code(), 418);
    // A failed encoding must not leave a content type behind, so the caller can still send its own
    // error reply.
    EXPECT_FALSE(response.headers().has("Content-Type"));
  }
}

TEST(SnapshotCommandTest, RegistersOnSceneEndpointsOnlyAndKeepsTheFirstHandler) {
  const auto command = std::make_shared<SnapshotCommand>();
  // Built without an api, as registering a command does not need one.
  SceneRestEndpoint scenes(nullptr);
  EXPECT_FALSE(scenes.hasCommand(u"renderSnapshot"));
  EXPECT_TRUE(registerSnapshotCommand(scenes, command));
  EXPECT_TRUE(scenes.hasCommand(u"renderSnapshot"));
  // A different command object under the same name is refused too, so the first one keeps serving
  // the action.
  EXPECT_FALSE(registerSnapshotCommand(scenes, std::make_shared<SnapshotCommand>()));
  EXPECT_FALSE(registerSnapshotCommand(scenes, nullptr));

  StatusRestEndpoint status(nullptr);
  // An endpoint of another kind is turned down with false, and its command list stays as it was.
  EXPECT_FALSE(registerSnapshotCommand(status, command));
  EXPECT_FALSE(status.hasCommand(u"renderSnapshot"));
}

}  // namespace
}  // namespace pryden::shared
