/*
 * Checks the CPU side of image-based lighting: when an update projects the image again, what it
 * computes and how it treats bad input. The projection counter makes repeated work visible, and a
 * reference projection built directly from the base library supplies the expected coefficients.
 * Small synthetic skies are enough, as the results are compared by value and nothing is drawn.
 */
#include "renderer/scene/ImageBasedLight.h"

#include <gtest/gtest.h>

#include "detail/SceneTestSupport.h"
#include "scenemodel/RenderSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

shared::RenderSettings settings(float exposure, std::int32_t samples) {
  shared::RenderSettings renderSettings(1);
  renderSettings.imageBasedLightingExposure = exposure;
  renderSettings.imageBasedLightingSamples = samples;
  return renderSettings;
}

// Rows differ in brightness, from value at row 0 to 8 * value at row 7, so the projection has a
// vertical gradient to capture.
std::shared_ptr<quillo::cg::Image> sky(const std::string& name, float value = 1.0f) {
  return test::makeFloatImage(name, 16, 8, [value](int, int y) { return glm::vec3(value * (1.0f + y)); });
}

// After the unchanged repeat, the steps change the image name, then the exposure, then the sample
// count, and each must add exactly one projection.
TEST(ImageBasedLightTest, ProjectsOnlyWhenImageExposureOrSamplesChange) {
  ImageBasedLight light;
  const auto first = sky("sky.hdr");
  light.update(first, settings(1.0f, 1000));
  EXPECT_EQ(light.getProjectionCount(), 1u);
  EXPECT_EQ(light.getImageName(), "sky.hdr");
  light.update(first, settings(1.0f, 1000));
  EXPECT_EQ(light.getProjectionCount(), 1u);
  light.update(sky("other.hdr"), settings(1.0f, 1000));
  EXPECT_EQ(light.getProjectionCount(), 2u);
  light.update(sky("other.hdr"), settings(2.0f, 1000));
  EXPECT_EQ(light.getProjectionCount(), 3u);
  EXPECT_FLOAT_EQ(light.getIntensity(), 2.0f);
  light.update(sky("other.hdr"), settings(2.0f, 2000));
  EXPECT_EQ(light.getProjectionCount(), 4u);
  EXPECT_EQ(light.getSampleCount(), 2000);
}

TEST(ImageBasedLightTest, CoefficientsAreTheBaseLibrarysProjectionScaledByExposure) {
  const auto image = sky("sky.hdr");
  ImageBasedLight light;
  light.update(image, settings(3.0f, 4096));
  // The projection sees the picture top row first.
  const auto topFirst = test::flippedCopy(*image);
  // The comparison below is exact, so the reference must repeat the light's inputs fully: flipped
  // image, intensity, sample count and mirroring.
  quillo::cg::SphericalHarmonics reference;
  reference.setImage(topFirst.get());
  reference.setIntensity(3.0f);
  reference.setSampleCount(4096);
  reference.setMirrored(true);
  reference.update();
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(light.getCoefficients()[k], reference.getCoefficients()[k]) << k;
  }
  // Rules out that the two sides agree merely because both are zero.
  EXPECT_GT(light.getCoefficients()[0].r, 0.0f);
}

// A stored image runs bottom row first: a picture bright in its upper half lights upward normals,
// as the prefiltered environment does.
TEST(ImageBasedLightTest, TheSkyIsThePicturesTop) {
  const auto image =
      test::makeFloatImage("halves", 32, 16, [](int, int y) { return y >= 8 ? glm::vec3(1.0f) : glm::vec3(0.0f); });
  ImageBasedLight light;
  light.update(image, settings(1.0f, 8192));
  // Evaluates the quadratic form v * M * v with v = (n, 1) and M stored row by row. For the upward
  // normal v is (0, 1, 0, 1), so the result is m[5] + m[7] + m[13] + m[15]. Red alone is enough
  // because the image is grey.
  const auto irradiance = [&](const glm::vec3& n) {
    const auto& m = light.getIrradianceMatrices();
    const float v[4] = {n.x, n.y, n.z, 1.0f};
    float e = 0.0f;
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        e += v[row] * m[4 * row + column].r * v[column];
      }
    }
    return e;
  };
  EXPECT_GT(irradiance(glm::vec3(0, 1, 0)), 2.5f);  // nearly pi: the whole upper hemisphere
  EXPECT_LT(irradiance(glm::vec3(0, -1, 0)), 0.5f);
}

TEST(ImageBasedLightTest, ANullImageOnlyWarns) {
  kalvo::test::LogCapture log;
  ImageBasedLight light;
  light.update(sky("sky.hdr"), settings(1.0f, 500));
  const auto before = light.getCoefficients();
  // Exposure and sample count change too, so an unchanged projection count shows that the null
  // image stops the update before either can trigger one.
  light.update(nullptr, settings(5.0f, 900));
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Image is nullptr"));
  EXPECT_EQ(light.getCoefficients(), before);
  EXPECT_EQ(light.getProjectionCount(), 1u);
}

// The sample count sizes a processor loop; a scene cannot ask for more than the limit.
TEST(ImageBasedLightTest, SampleCountsAreClamped) {
  ImageBasedLight light;
  light.update(sky("sky.hdr"), settings(1.0f, 2000000000));
  EXPECT_EQ(light.getSampleCount(), ImageBasedLight::kMaxSampleCount);
  // Too small a count is raised to 2, the lower end of the range.
  light.update(sky("sky.hdr"), settings(1.0f, -5));
  EXPECT_EQ(light.getSampleCount(), 2);
}

}  // namespace
}  // namespace pryden
