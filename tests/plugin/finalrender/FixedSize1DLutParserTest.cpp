/*
 * Checks the 256 pixel table that FixedSize1DLutParser samples from four curves, one for each of
 * red, green, blue and alpha. Sample i is taken at i / 256, clamped to 0 to 1, multiplied by 255
 * and truncated to a byte, while the modification hash runs over the values before clamping.
 * Further tests cover absent curves, the one spline library call made for alpha, and the image's
 * way through the image stream and back.
 */
#include "plugin/finalrender/FixedSize1DLutParser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "base/cg/Image.h"
#include "base/data/Hash.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/values/BaseContainer.h"
#include "host/values/SplineData.h"
#include "host/values/SplineLibrary.h"
#include "scenemodel/serialization/ImageStreamBuffer.h"
#include "support/LogCapture.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using kvhost::SplineData;
using quillo::cg::Image;

// The container ids under which the parser looks for its curves; alpha comes first here but last
// in each pixel.
constexpr kvhost::Int32 kAlpha = 1050, kRed = 1051, kGreen = 1052, kBlue = 1053;

// With a single knot the curve has the same value at every sample, so the expected bytes can be
// worked out by hand.
SplineData constant(double y) {
  SplineData curve;
  curve.InsertKnot(0.0, y);
  return curve;
}

class FixedSize1DLutParserTest : public test::PluginTest {
protected:
  std::shared_ptr<Image> build() { return FixedSize1DLutParser().build(doc.document(), settings); }
  // Pixels are four bytes each in the order R, G, B, A, so pixel 128 starts at byte 512.
  std::array<std::uint8_t, 4> pixel(const Image& image, int i) {
    return {image.data()[4 * i], image.data()[4 * i + 1], image.data()[4 * i + 2], image.data()[4 * i + 3]};
  }

  kvhost::fixtures::DocumentBuilder doc;
  kvhost::BaseContainer settings;
};

TEST_F(FixedSize1DLutParserTest, WithoutCurvesEveryByteIsZeroAndTheHashChainsZeroes) {
  settings.SetData(kRed, kvhost::GeData(kvhost::Int32{3}));  // no curve under the id: counts as absent
  const auto image = build();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->dataSize(), 1024u);
  EXPECT_EQ(std::vector<std::uint8_t>(image->data(), image->data() + 1024), std::vector<std::uint8_t>(1024, 0));
  // An absent curve still enters the hash as 0.0 for each sample: 256 pixels × 4 channels make
  // 1024 steps.
  std::uint64_t expected = 0;
  for (int i = 0; i < 1024; ++i) {
    quillo::data::hashCombine(expected, 0.0);
  }
  EXPECT_EQ(image->modificationHash, expected);
  EXPECT_TRUE(kvhost::SplineLibrary::calls().empty()) << "no alpha curve, no operation 272";
}

// Red 0.999 gives 254.745 and is cut to 254, not rounded to 255. Green 1.7 is clamped to 1 and
// gives 255, blue -0.3 is clamped to 0.
TEST_F(FixedSize1DLutParserTest, ValuesAreClampedAndTruncatedChannelByChannel) {
  settings.SetData(kRed, kvhost::GeData(constant(0.999)));
  settings.SetData(kGreen, kvhost::GeData(constant(1.7)));
  settings.SetData(kBlue, kvhost::GeData(constant(-0.3)));
  settings.SetData(kAlpha, kvhost::GeData(SplineData::identity()));
  const auto image = build();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(pixel(*image, 0), (std::array<std::uint8_t, 4>{254, 255, 0, 0}));
  EXPECT_EQ(pixel(*image, 128), (std::array<std::uint8_t, 4>{254, 255, 0, 127}));  // 0.5 * 255 = 127.5
  // The last sample lies at 255 / 256, not at 1: 0.99609375 * 255 = 254.0039.
  EXPECT_EQ(pixel(*image, 255), (std::array<std::uint8_t, 4>{254, 255, 0, 254}));

  std::uint64_t expected = 0;
  for (int i = 0; i < 256; ++i) {
    // 0.00390625 is 1 / 256 and exact in float, so t matches the parser's sample positions without
    // rounding; the hash comparison would fail on the slightest difference.
    const float t = static_cast<float>(i) * 0.00390625f;
    for (const double v : {0.999, 1.7, -0.3, static_cast<double>(t)}) {
      quillo::data::hashCombine(expected, v);
    }
  }
  EXPECT_EQ(image->modificationHash, expected) << "the unclamped values, R, G, B, A per pixel";
}

// Both red curves clamp to 255 and both blue ones to 0, so the pixels can't tell them apart. The
// hash does, as it takes 1.7 and 2.5 as they are.
TEST_F(FixedSize1DLutParserTest, CurvesDifferingOnlyOutsideTheUnitRangeGiveEqualPixelsAndOtherHashes) {
  settings.SetData(kRed, kvhost::GeData(constant(1.7)));
  settings.SetData(kBlue, kvhost::GeData(constant(-0.3)));
  const auto first = build();
  settings.SetData(kRed, kvhost::GeData(constant(2.5)));
  settings.SetData(kBlue, kvhost::GeData(constant(-4.0)));
  const auto second = build();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::memcmp(first->data(), second->data(), 1024), 0);
  EXPECT_NE(first->modificationHash, second->modificationHash);
  EXPECT_EQ(build()->modificationHash, second->modificationHash) << "unchanged curves, unchanged hash";
}

// One call serves the whole build, not one for each of the 256 samples, and the red curve that is
// also set causes none. The recorded points show that it was made on the alpha curve.
TEST_F(FixedSize1DLutParserTest, Operation272IsCalledOnceWithZeroOnTheAlphaCurveOnly) {
  SplineData alpha;
  alpha.InsertKnot(0.0, 0.25);
  alpha.InsertKnot(1.0, 0.75);
  settings.SetData(kRed, kvhost::GeData(constant(0.5)));
  settings.SetData(kAlpha, kvhost::GeData(alpha));
  ASSERT_NE(build(), nullptr);
  const auto calls = kvhost::SplineLibrary::calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].argument, 0);
  EXPECT_EQ(calls[0].points, (std::vector<kvhost::SplinePoint>{{0.0, 0.25}, {1.0, 0.75}}));
}

std::vector<char> drained(std::streambuf& stream) {
  std::vector<char> bytes;
  char block[4096];
  // sgetn may fill only part of the block, so just the bytes it reports are appended, and 0 ends
  // the loop. The 9282 bytes below arrive as 4096, 4096 and 1090.
  for (std::streamsize got; (got = stream.sgetn(block, sizeof block)) > 0;) {
    bytes.insert(bytes.end(), block, block + got);
  }
  return bytes;
}

TEST_F(FixedSize1DLutParserTest, TheImagePassesTheImageStreamBothWaysUnchanged) {
  settings.SetData(kRed, kvhost::GeData(SplineData::identity()));
  settings.SetData(kAlpha, kvhost::GeData(constant(0.5)));
  const auto image = build();
  ASSERT_NE(image, nullptr);
  const auto sending = shared::ImageStreamBuffer::forSending(image);
  // The payload is a fixed 8258 bytes ahead of the pixels plus the 1024 bytes of the table.
  ASSERT_EQ(sending->getPayloadSize(), 8258u + 1024u);
  const std::vector<char> body = drained(*sending);
  ASSERT_EQ(body.size(), 8258u + 1024u);

  const auto receiving = shared::ImageStreamBuffer::forReceiving();
  ASSERT_EQ(receiving->sputn(body.data(), static_cast<std::streamsize>(body.size())),
            static_cast<std::streamsize>(body.size()));
  // The image is asked for only after the whole body has been put in and the receive completed.
  ASSERT_TRUE(receiving->completeReceive());
  const auto received = receiving->getImage();
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->name, image->name);
  EXPECT_EQ(received->width, 256);
  EXPECT_EQ(received->height, 1);
  EXPECT_EQ(received->bitsPerPixel, 32);
  EXPECT_EQ(received->imageDataType, quillo::cg::ImageDataType::Int8);
  EXPECT_EQ(received->channelCount, 4);
  EXPECT_EQ(received->colorSpace, quillo::cg::ColorSpace::Linear);
  ASSERT_EQ(received->dataSize(), 1024u);
  EXPECT_EQ(std::memcmp(received->data(), image->data(), 1024), 0);

  // Declared as 8 bits per pixel of data type 0, the same 1024 bytes would be refused: the stream
  // checks the pixels against the metrics, which announce 256 bytes.
  image->bitsPerPixel = 8;
  image->imageDataType = quillo::cg::ImageDataType::Unknown;
  kalvo::test::LogCapture log;
  // A refused image shows as a payload size of 0, not as a null stream.
  EXPECT_EQ(shared::ImageStreamBuffer::forSending(image)->getPayloadSize(), 0u) << log.text();
}

}  // namespace
}  // namespace pryden
