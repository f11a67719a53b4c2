/*
 * Checks the picture that samples four curves into a cube of n * n * n pixels with four floats
 * each. Curves go into a settings container, build turns them into an image, and the tests compare
 * its bytes and its modification hash. The hash must be fed in the same order as the pixels, so
 * both are checked in one walk.
 */
#include "plugin/finalrender/Lut3DParser.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/cg/Image.h"
#include "base/data/Hash.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/values/BaseContainer.h"
#include "host/values/SplineData.h"
#include "host/values/SplineLibrary.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using kvhost::SplineData;

// A straight ramp over 0 to 1, whose value at t is y0 + (y1 - y0) * t. For example, line(1, -1)
// gives 0.5 at t = 0.25.
SplineData line(double y0, double y1) {
  SplineData curve;
  curve.InsertKnot(0.0, y0);
  curve.InsertKnot(1.0, y1);
  return curve;
}

class Lut3DParserTest : public test::PluginTest {
protected:
  kvhost::fixtures::DocumentBuilder doc;
  kvhost::BaseContainer settings;
};

TEST_F(Lut3DParserTest, PixelsRunXFastestThenYThenZWithEveryChannelOnItsAxis) {
  // A distinct value per channel and position: red 0 .. 1 and alpha 1 .. -1 along x, green 0 .. 2
  // along y, blue 0 .. 3 along z, unclamped.
  settings.SetData(1051, kvhost::GeData(line(0.0, 1.0)));
  settings.SetData(1052, kvhost::GeData(line(0.0, 2.0)));
  settings.SetData(1053, kvhost::GeData(line(0.0, 3.0)));
  // Alpha has the lowest id but is stored last, after red, green and blue.
  settings.SetData(1050, kvhost::GeData(line(1.0, -1.0)));
  constexpr int n = 16;
  const auto image = Lut3DParser(n).build(doc.document(), settings);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->dataSize(), std::uint64_t{n * n * n * 16});

  std::uint64_t expectedHash = 0;
  for (int z = 0; z < n; ++z) {
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        // The divisor is n and not n - 1, so the last sample is 15/16 = 0.9375 and the curve's end
        // at 1 is not reached.
        const double tx = static_cast<float>(x) / static_cast<float>(n);
        const double ty = static_cast<float>(y) / static_cast<float>(n);
        const double tz = static_cast<float>(z) / static_cast<float>(n);
        const double expected[4] = {tx, 2.0 * ty, 3.0 * tz, 1.0 - 2.0 * tx};
        float stored[4];
        // Sixteen bytes make one pixel. For x = 1, y = 2, z = 3 the index is (3 * 16 + 2) * 16 + 1
        // = 801, at byte 12816.
        std::memcpy(stored, image->data() + ((std::size_t(z) * n + y) * n + x) * 16, sizeof stored);
        for (int c = 0; c < 4; ++c) {
          ASSERT_FLOAT_EQ(stored[c], static_cast<float>(expected[c]))
              << x << ", " << y << ", " << z << " channel " << c;
        }
        // The hash takes the doubles, not the stored floats, in channel order within each pixel.
        for (const double v : expected) {
          quillo::data::hashCombine(expectedHash, v);
        }
      }
    }
  }
  EXPECT_EQ(image->modificationHash, expectedHash);
  EXPECT_TRUE(kvhost::SplineLibrary::calls().empty()) << "operation 272 is the 1D builder's alone";
}

TEST_F(Lut3DParserTest, WithoutCurvesEveryPixelIsZero) {
  const auto image = Lut3DParser(2).build(doc.document(), settings);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->dataSize(), 2u * 2 * 2 * 16);
  for (std::uint64_t i = 0; i < image->dataSize(); ++i) {
    ASSERT_EQ(image->data()[i], 0u) << i;
  }
  std::uint64_t expected = 0;
  // A missing curve still adds its 0.0 to the hash, here 8 pixels * 4 channels = 32 times.
  for (int i = 0; i < 2 * 2 * 2 * 4; ++i) {
    quillo::data::hashCombine(expected, 0.0);
  }
  EXPECT_EQ(image->modificationHash, expected);
}

}  // namespace
}  // namespace pryden
