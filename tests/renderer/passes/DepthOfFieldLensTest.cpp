#include "renderer/passes/DepthOfFieldLens.h"

#include <cmath>

#include <gtest/gtest.h>

namespace pryden {
namespace {

using namespace depth_of_field;

TEST(DepthOfFieldLensTest, FocalLengthAndApertureOfTheFullFrameCamera) {
  // A 36 mm sensor under a vertical field of view of 2 atan(0.5) at f/2.8.
  const float f = focalLength(36.0f, 2.0f * std::atan(0.5f));
  EXPECT_NEAR(f, 36.0f, 1e-4f);
  EXPECT_NEAR(apertureDiameter(f, 2.8f), 12.857f, 1e-3f);
}

TEST(DepthOfFieldLensTest, DegenerateLensesGiveNoBlurInsteadOfInfinities) {
  EXPECT_EQ(apertureDiameter(36.0f, 0.0f), 0.0f);
  EXPECT_EQ(apertureDiameter(36.0f, -1.0f), 0.0f);
  EXPECT_EQ(focalLength(36.0f, 0.0f), 0.0f);
  EXPECT_EQ(focalLength(36.0f, 3.2f), 0.0f);
  // Focus inside the focal length, and a point at or behind the eye.
  EXPECT_EQ(circleOfConfusion(25.0f, 50.0f, 4.0f, 100.0f), 0.0f);
  EXPECT_EQ(circleOfConfusion(25.0f, 50.0f, 200.0f, 0.0f), 0.0f);
  EXPECT_EQ(cocToPixels(1.0f, 0.0f, 1080), 0.0f);
}

TEST(DepthOfFieldLensTest, CircleOfConfusionAgainstTheThinLensExample) {
  // 50 mm at f/2 focused at 2 m (200 scene units); 36 mm sensor imaged on 1920 pixels.
  const float a = apertureDiameter(50.0f, 2.0f);
  struct Case {
    float z;
    float millimetres;
    float pixels;
  };
  for (const Case& c : {Case{400.0f, 0.3205f, 17.09f}, Case{100.0f, -0.641f, -34.19f}, Case{200.0f, 0.0f, 0.0f}}) {
    const float coc = circleOfConfusion(a, 50.0f, 200.0f, c.z);
    EXPECT_NEAR(coc, c.millimetres, 5e-4f) << c.z;
    EXPECT_NEAR(cocToPixels(coc, 36.0f, 1920), c.pixels, 0.02f) << c.z;
  }
}

TEST(DepthOfFieldLensTest, LimitIsOnePixelPerTapUpToTheCap) {
  EXPECT_EQ(maxCocPixels(0), 0.0f);
  EXPECT_EQ(maxCocPixels(16), 16.0f);
  EXPECT_EQ(maxCocPixels(64), kMaxCocPixels);
  EXPECT_EQ(maxCocPixels(512), kMaxCocPixels);
}

}  // namespace
}  // namespace pryden
