/*
 * Pins the arithmetic that sizes the motion blur targets, plus the helpers that scale velocity and
 * count samples. No GL context is needed, since plain numbers go in and the results are compared
 * with values worked out by hand. In a layout the strength gives the blur radius, the radius gives
 * the tile size, and the tile size gives both the tile grid and the tap loop.
 */
#include "renderer/passes/MotionBlurLayout.h"

#include <gtest/gtest.h>

#include "scenemodel/RenderSettings.h"

namespace pryden {
namespace {

// 1080 * 5 % = 54 px of blur, tiles of 54 + 7 = 61 px: 1920 / 61 = 31.5 and 1080 / 61 = 17.7.
TEST(MotionBlurLayoutTest, FullHdWithStrengthFiveHasSixtyOnePixelTiles) {
  const MotionBlurLayout layout = MotionBlurLayout::make(1920, 1080, 5);
  EXPECT_EQ(layout.strength, 5);
  EXPECT_FLOAT_EQ(layout.maxBlurRadius, 54.0f);
  EXPECT_FLOAT_EQ(layout.tileSize, 61.0f);
  EXPECT_EQ(layout.fullSize(), glm::ivec2(1920, 1080));
  EXPECT_EQ(layout.halvingSize(1), glm::ivec2(960, 540));
  EXPECT_EQ(layout.halvingSize(2), glm::ivec2(480, 270));
  EXPECT_EQ(layout.halvingSize(3), glm::ivec2(240, 135));
  EXPECT_EQ(layout.tileGridSize(), glm::ivec2(31, 17));
  // 61 / 8 = 7.625 texels of the last halving per tile: 7 taps from -3.3125.
  EXPECT_EQ(layout.tileMaxLoop(), 7);
  // The taps are centred on the tile using the untruncated width: -0.5 * (7.625 - 1) = -3.3125.
  EXPECT_FLOAT_EQ(layout.tileMaxOffset().x, -3.3125f);
  EXPECT_FLOAT_EQ(layout.tileMaxOffset().y, -3.3125f);
}

// At strength 1 the radius is 1 % of 600 = 6 px, and adding 7 gives the 13 px tile. Strength 2 is
// the smallest one kept as requested.
TEST(MotionBlurLayoutTest, StrengthBelowTwoBecomesOne) {
  for (const int requested : {-3, 0, 1}) {
    SCOPED_TRACE(requested);
    const MotionBlurLayout layout = MotionBlurLayout::make(800, 600, requested);
    EXPECT_EQ(layout.strength, 1);
    EXPECT_FLOAT_EQ(layout.maxBlurRadius, 6.0f);
    EXPECT_FLOAT_EQ(layout.tileSize, 13.0f);
  }
  EXPECT_EQ(MotionBlurLayout::make(800, 600, 2).strength, 2);
}

// The sizes truncate; a side that would truncate to 0 stays 1 so every target can be made.
TEST(MotionBlurLayoutTest, SmallAndOddSizesTruncateButNeverReachZero) {
  const MotionBlurLayout odd = MotionBlurLayout::make(101, 37, 5);
  EXPECT_EQ(odd.halvingSize(1), glm::ivec2(50, 18));
  EXPECT_EQ(odd.halvingSize(2), glm::ivec2(25, 9));
  EXPECT_EQ(odd.halvingSize(3), glm::ivec2(12, 4));
  // tileSize 7 + 1.85 = 8.85.
  EXPECT_EQ(odd.tileGridSize(), glm::ivec2(11, 4));
  // 8.85 / 8 = 1.1 texels truncates to a single tap.
  EXPECT_EQ(odd.tileMaxLoop(), 1);

  // The tile is 7 + 0.1 = 7.1 px, larger than the picture, so both grid sides would truncate to 0.
  const MotionBlurLayout tiny = MotionBlurLayout::make(3, 2, 5);
  EXPECT_EQ(tiny.fullSize(), glm::ivec2(3, 2));
  EXPECT_EQ(tiny.halvingSize(1), glm::ivec2(1, 1));
  EXPECT_EQ(tiny.halvingSize(3), glm::ivec2(1, 1));
  EXPECT_EQ(tiny.tileGridSize(), glm::ivec2(1, 1));
}

TEST(MotionBlurLayoutTest, VelocityScaleIsTheOpenShutterFractionOfAFrame) {
  shared::RenderSettings settings{quillo::data::Identifier()};
  settings.useMovieSettings = true;
  settings.shutterAngle = 3.14159265f;
  settings.shutterSpeed = 7.0f;
  // The angle is in radians, so pi out of a full turn is 0.5; the shutter speed of 7 must have no
  // influence here.
  EXPECT_NEAR(motionBlurVelocityScale(settings), 0.5f, 1e-6f);
  settings.useMovieSettings = false;
  settings.shutterSpeed = 1.0f / 50.0f;
  settings.cameraFrameRate = 25.0f;
  // Now the open time counts in frames: 0.02 s * 25 frames per second = 0.5.
  EXPECT_NEAR(motionBlurVelocityScale(settings), 0.5f, 1e-6f);
}

// The expected pairs match a clamp to 2 through 64 followed by an integer division: 9 gives 4, and
// 100 becomes 64 and gives 32.
TEST(MotionBlurLayoutTest, LoopCountIsClampedThenHalvedIntoSamplePairs) {
  const struct {
    int loopCount;
    int pairs;
  } cases[] = {{-5, 1}, {1, 1}, {2, 1}, {3, 1}, {8, 4}, {9, 4}, {64, 32}, {100, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loopCount);
    EXPECT_EQ(motionBlurSamplePairs(c.loopCount), c.pairs);
  }
}

}  // namespace
}  // namespace pryden
