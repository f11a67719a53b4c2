/*
 * Checks the transfer of an image as one body: a header of 8258 bytes followed by the raw pixels.
 * A sending buffer is drained into a byte vector or written to an HTTP request, and a receiving
 * buffer takes those bytes in pieces. The receiver judges the header once it is whole, then
 * accepts only as many pixel bytes as the header announces. completeReceive must follow the last
 * piece: until it succeeds, getImage gives null. The malformed bodies are made by changing a good
 * one and, where a check behind the hash is meant, signing its header again.
 */
#include "scenemodel/serialization/ImageStreamBuffer.h"

#include <cstring>
#include <limits>
#include <memory>

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "base/cg/Image.h"
#include "detail/ImageChecks.h"
#include "detail/StreamBytes.h"
#include "scenemodel/serialization/StreamSerializer.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::cg::Image;
using quillo::logging::Level;
using test::drain;
using test::pour;

// 3x2 RGBA8 pixels with a pattern.
std::shared_ptr<Image> rgbaImage(int width = 3, int height = 2) {
  auto image = std::make_shared<Image>();
  image->name = "tex/Ölfarbe.png";
  image->width = width;
  image->height = height;
  image->depth = 1;
  image->bitsPerPixel = 32;
  image->channelCount = 4;
  image->imageDataType = quillo::cg::ImageDataType::Int8;
  image->colorSpace = quillo::cg::ColorSpace::SRGB;
  image->gamma = 2.2f;
  image->isRgbInversed = true;
  // The metrics must be set before this line, because they determine the expected size: 3 x 2
  // pixels of 4 bytes give 24.
  EXPECT_TRUE(image->allocateData(image->expectedDataSize()));
  for (std::uint64_t i = 0; i < image->dataSize(); ++i) {
    // i * 13 alone repeats every 256 bytes. The added i >> 9 grows by one every 512 bytes, so byte
    // 512 is 1 where byte 0 is 0, and blocks that arrive swapped or repeated show up.
    image->data()[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
  }
  return image;
}

std::vector<std::uint8_t> pixelsOf(const Image& image) {
  return {image.data(), image.data() + image.dataSize()};
}

void expectSameImage(const Image& received, const Image& sent) {
  EXPECT_EQ(received.name, sent.name);
  test::expectSameMetrics(received, sent);
  // The pixels are compared only when both images have some, since pixelsOf builds its range from
  // the data pointer.
  ASSERT_EQ(received.hasData(), sent.hasData());
  if (sent.hasData()) {
    EXPECT_EQ(pixelsOf(received), pixelsOf(sent));
  }
}

TEST(ImageStreamBufferTest, SendsHeaderThenPixelsInPlace) {
  const auto image = rgbaImage();
  auto stream = ImageStreamBuffer::forSending(image);
  EXPECT_EQ(stream->getPayloadSize(), 8258u + 24);
  EXPECT_EQ(stream->getDataType(), SerializationDataType::Image);
  const auto bytes = drain(*stream);
  ASSERT_EQ(bytes.size(), 8258u + 24);
  EXPECT_EQ(std::memcmp(bytes.data(), "GAMI", 4), 0);
  // The pixel byte count is the header's last field, at 8254 to 8257, so the pixels start at 8258.
  EXPECT_EQ(detail::loadU32(&bytes[8254]), 24u);
  EXPECT_EQ(detail::loadU64(&bytes[18]), stream->getHeader().computeHash());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8258, bytes.end()), pixelsOf(*image));
}

// An image without pixels is still sent as a bare header, and so is a null image. An image that
// contradicts itself gives a payload of 0, which makes the serializer refuse the whole request.
TEST(ImageStreamBufferTest, WhatASenderHasToSend) {
  auto declaredOnly = rgbaImage();
  declaredOnly->releaseData();
  declaredOnly->setDataSize(24);
  auto mismatched = rgbaImage();
  // Width 4 needs 4 x 2 x 4 = 32 bytes, while the 24 bytes allocated for width 3 stay in place.
  mismatched->width = 4;
  auto badName = rgbaImage();
  // 0xC3 opens a two-byte UTF-8 sequence, and nothing follows it.
  badName->name = "\xc3";
  const struct {
    const char* name;
    std::shared_ptr<Image> image;
    std::uint64_t payloadSize;
    const char* message;
  } cases[] = {
      {"no image", nullptr, 8258, nullptr},
      // A declared size without pixels is not announced: nothing would follow it.
      {"declared size without pixels", declaredOnly, 8258, nullptr},
      {"pixels that do not match the metrics", mismatched, 0, "holds 24 pixel bytes, its metrics need 32"},
      {"name not UTF-8", badName, 0, "has a name that is not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    auto stream = ImageStreamBuffer::forSending(c.image);
    EXPECT_EQ(stream->getPayloadSize(), c.payloadSize);
    EXPECT_EQ(drain(*stream).size(), c.payloadSize);
    if (c.message) {
      EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
      // A second buffer is needed because the first has been drained.
      StreamSerializer serializer(ImageStreamBuffer::forSending(c.image));
      web::http::http_request request(web::http::methods::PUT);
      EXPECT_FALSE(serializer.writeHttpRequest(request));
      EXPECT_TRUE(capture.contains(Level::Warning, "Payload size is 0!"));
    }
  }
}

TEST(ImageStreamBufferTest, RoundTripThroughHttpRequest) {
  auto withoutPixels = rgbaImage();
  withoutPixels->releaseData();
  for (const auto& image : {rgbaImage(), rgbaImage(700, 600), withoutPixels}) {
    SCOPED_TRACE(image->width);
    web::http::http_request request(web::http::methods::PUT);
    {
      // The serializer goes out of scope before the request is read, so the written body must not
      // depend on it.
      StreamSerializer out(ImageStreamBuffer::forSending(image));
      ASSERT_TRUE(out.writeHttpRequest(request));
    }
    // The test keeps its own pointer to the buffer, since the image is fetched from it after the
    // serializer has read the request.
    auto receiving = ImageStreamBuffer::forReceiving();
    StreamSerializer in(receiving);
    ASSERT_TRUE(in.readHttpRequest(request));
    EXPECT_EQ(in.getDataType(), SerializationDataType::Image);
    ASSERT_NE(receiving->getImage(), nullptr);
    expectSameImage(*receiving->getImage(), *image);
  }
}

TEST(ImageStreamBufferTest, ReceivesInPiecesOfAnySize) {
  const auto image = rgbaImage(800, 700);  // 2.2 MB: the pixel buffer grows while it arrives
  const auto body = drain(*ImageStreamBuffer::forSending(image));
  // 8259 brings the header and one pixel byte in the same piece. With 4097 the header is complete
  // only in the third piece, as two give 8194 bytes. The last size delivers everything at once.
  for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{8259}, std::size_t{4097}, body.size()}) {
    SCOPED_TRACE(piece);
    auto stream = ImageStreamBuffer::forReceiving();
    ASSERT_EQ(pour(*stream, body, piece), body.size());
    EXPECT_EQ(stream->getImage(), nullptr);
    ASSERT_TRUE(stream->completeReceive());
    expectSameImage(*stream->getImage(), *image);
  }
}

// Changes a header field of a body and signs the header again.
std::vector<std::uint8_t> resigned(std::vector<std::uint8_t> body, std::size_t offset, std::uint32_t value) {
  // This writes four bytes even where the field is shorter. The version at offset 8 has two, so
  // the upper half lands in the identifier at offset 10, which is 0 already and stays 0 for small
  // values.
  detail::storeU32(&body[offset], value);
  ImageStreamHeader header;
  std::memcpy(header.bytes(), body.data(), ImageStreamHeader::size);
  // The hash comes last because it has to cover the changed field; otherwise the receiver would
  // report a hash mismatch instead of the intended fault.
  detail::storeU64(&body[18], header.computeHash());
  return body;
}

TEST(ImageStreamBufferTest, RefusesMalformedBodiesAndHandsOutNoImage) {
  // Stands for "the whole body is accepted" in the accepted column; it can't be mistaken for a
  // real byte count.
  constexpr auto all = std::numeric_limits<std::size_t>::max();
  const auto good = drain(*ImageStreamBuffer::forSending(rgbaImage()));
  auto longer = good;
  longer.push_back(0);
  auto renamed = good;
  // Changes the first byte of the name without a new signature, so the hash no longer fits.
  renamed[26] = 'X';
  const auto cut = [&good](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
  const struct {
    const char* name;
    std::vector<std::uint8_t> body;
    std::size_t accepted;
    const char* message;
  } cases[] = {
      {"empty", {}, all, "[ImageStreamBuffer] body is empty"},
      {"inside the header", cut(100), all, "body ends inside the header after 100 of 8258 bytes"},
      {"header only", cut(8258), all, "body ends after 0 of 24 pixel bytes"},
      {"partial pixels", cut(8258 + 23), all, "body ends after 23 of 24 pixel bytes"},
      {"one byte too many", longer, good.size(), "body holds more than the 24 pixel bytes"},
      {"wrong magic", resigned(good, 0, 0x4b4e4843), 8258, "[ImageStreamBuffer] Image header is corrupt!"},
      {"version 2", resigned(good, 8, 2), 8258, "[ImageStreamBuffer] Image header version is wrong!"},
      {"name changed in transit", renamed, 8258, "[ImageStreamBuffer] Image header hash mismatch!"},
      {"pixels the metrics do not describe", resigned(resigned(good, 8218, 1000), 8222, 1000), 8258,
       "data size 24 does not match 1000x1000x1 at 32 bits per pixel"},
      {"bad header with nothing after it", resigned(cut(8258), 8, 3), all, "Image header version is wrong!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    auto stream = ImageStreamBuffer::forReceiving();
    // A header that fails stops the intake at 8258, before any pixel byte. With nothing after the
    // header the count can't show the refusal, so completeReceive has to report it.
    EXPECT_EQ(pour(*stream, c.body, 1000), c.accepted == all ? c.body.size() : c.accepted);
    EXPECT_FALSE(stream->completeReceive());
    EXPECT_EQ(stream->getImage(), nullptr);
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
  }
}

TEST(ImageStreamBufferTest, HonoursASmallerDataLimit) {
  kalvo::test::LogCapture capture;
  auto stream = ImageStreamBuffer::forReceiving(16);
  const auto body = drain(*ImageStreamBuffer::forSending(rgbaImage()));
  // The limit applies to the pixels, not the header: 24 exceeds 16 as soon as the header is read,
  // so no pixel byte is taken.
  EXPECT_EQ(pour(*stream, body, 1000), 8258u);
  EXPECT_FALSE(stream->completeReceive());
  EXPECT_TRUE(capture.contains("data size 24 exceeds the limit of 16 bytes"));
}

TEST(ImageStreamBufferTest, FieldsOutsideTheHashGoUnnoticed) {
  // The header hash leaves the colour space and pixel type out: a change in transit arrives.
  auto body = drain(*ImageStreamBuffer::forSending(rgbaImage()));
  // Turns the stored colour space from 1 (SRGB) into 2 (Linear) and leaves the old hash in place.
  detail::storeI32(&body[8242], 2);
  auto stream = ImageStreamBuffer::forReceiving();
  ASSERT_EQ(pour(*stream, body, 1000), body.size());
  ASSERT_TRUE(stream->completeReceive());
  EXPECT_EQ(stream->getImage()->colorSpace, quillo::cg::ColorSpace::Linear);
}

}  // namespace
}  // namespace pryden::shared
