#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "detail/ShadedFrameFixture.h"
#include "renderer/passes/DepthOfFieldLens.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/MaterialSettings.h"

namespace pryden {
namespace {

constexpr int kSize = 96;
constexpr float kFocus = 300.0f;
constexpr float kPointDistance = 900.0f;
constexpr float kPointRadius = 2.0f;

// The thin-lens circle of confusion of the point in pixels of the image, for a lens of the field of
// view on the 36 mm sensor.
float pointCocPixels(float lensFov, float fStops) {
  const float focal = depth_of_field::focalLength(36.0f, lensFov);
  return depth_of_field::cocToPixels(
      depth_of_field::circleOfConfusion(depth_of_field::apertureDiameter(focal, fStops), focal, kFocus,
                                        kPointDistance - kPointRadius),
      36.0f, kSize);
}

// A small glowing sphere behind the focus plane, in front of a black sky, through the renderer's
// own frame with depth of field on (its default reverse depth, 64 gather taps, no tone mapping):
// the bokeh of the point is a disc whose radius is the thin-lens circle of confusion's, within a
// pixel, whether the camera is perspective or orthographic.
class DepthOfFieldFrameGLTest : public test::ShadedFrameFixture {
protected:
  DepthOfFieldFrameGLTest() : ShadedFrameFixture(kSize) {}

  std::shared_ptr<PrydenScene> pointScene(bool withDepthOfField, float fStops, float verticalFov) {
    test::SceneBuilder builder;
    shared::MaterialSettings glow{7};
    glow.Diffuse.Enabled = false;
    glow.Emissive.Enabled = true;
    glow.Emissive.Color = glm::vec3(1.0f);
    glow.Emissive.Brightness = 50.0f;
    builder.material(glow);
    test::addShape(builder, 10, 7, test::sphereShape(glm::vec3(0.0f), kPointRadius, 12, 24), "Point");
    builder.camera([&](shared::CameraSettings& c) {
      c.focusDistance = kFocus;
      c.fStops = fStops;
      c.sensorSize = 36.0f;
      c.verticalFov = verticalFov;
    });
    builder.renderSettings([&](shared::RenderSettings& s) {
      s.tonemappingEnabled = false;
      s.useDefaultLight = 0;
      s.ambientColor = glm::vec3(0.0f);
      s.depthOfFieldEnabled = withDepthOfField;
      s.depthOfFieldSamples = 64;
      s.superSamplingEnabled = true;
      s.superSamplingPasses = 4;
    });
    return builder.build();
  }

  // The radius of the pixels the point lights, from their count: a disc of that area.
  static float litRadius(const std::vector<glm::vec4>& texels) {
    float peak = 0.0f;
    for (const glm::vec4& t : texels) {
      peak = std::max(peak, t.g);
    }
    int lit = 0;
    for (const glm::vec4& t : texels) {
      lit += t.g > 0.1f * peak ? 1 : 0;
    }
    return std::sqrt(static_cast<float>(lit) / 3.14159265f);
  }

  // The disc's radius against the circle of confusion plus the point's own radius on the image, and
  // the disc's width along a diagonal against its width along the axes (a square's would be 1.41
  // times as wide).
  void expectDisc(float cocDiameter, float pointRadiusPixels, float fStops, float verticalFov) {
    ASSERT_GT(cocDiameter, 12.0f);
    ASSERT_LT(cocDiameter, 40.0f);
    auto sharp = pointScene(false, fStops, verticalFov);
    const float sharpRadius = litRadius(renderTexels(*sharp));
    sharp.reset();
    EXPECT_NEAR(sharpRadius, pointRadiusPixels, 1.0f) << "the point without depth of field";
    m_scene = pointScene(true, fStops, verticalFov);
    const std::vector<glm::vec4> blurred = renderTexels(*m_scene);
    ASSERT_EQ(blurred.size(), static_cast<std::size_t>(kSize * kSize));
    EXPECT_NEAR(litRadius(blurred), cocDiameter / 2.0f + sharpRadius, 1.0f);
    float peak = 0.0f;
    for (const glm::vec4& t : blurred) {
      peak = std::max(peak, t.g);
    }
    const auto reach = [&](int dx, int dy) {
      int steps = 0;
      for (int x = kSize / 2, y = kSize / 2; x >= 0 && y >= 0 && x < kSize && y < kSize; x += dx, y += dy) {
        if (blurred[static_cast<std::size_t>(y * kSize + x)].g <= 0.1f * peak) {
          break;
        }
        ++steps;
      }
      return static_cast<float>(steps) * std::sqrt(static_cast<float>(dx * dx + dy * dy));
    };
    const float axes = (reach(1, 0) + reach(-1, 0) + reach(0, 1) + reach(0, -1)) / 4.0f;
    const float diagonals = (reach(1, 1) + reach(-1, -1) + reach(1, -1) + reach(-1, 1)) / 4.0f;
    EXPECT_NEAR(diagonals, axes, 1.5f) << "a disc, not a square";
  }
};

TEST_F(DepthOfFieldFrameGLTest, APointBehindTheFocusBecomesADiscOfItsCircleOfConfusion) {
  const float fov = 0.25f;
  const float fStops = 0.7f;
  m_camera.applyPerspective(fov, 1.0f, 10.0f, 100000.0f);
  m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, kPointDistance), glm::vec3(0), glm::vec3(0, 1, 0)));
  const float coc = pointCocPixels(fov, fStops);
  const float pointPixels = kPointRadius / (kPointDistance * std::tan(fov / 2.0f)) * kSize / 2.0f;
  expectDisc(coc, pointPixels, fStops, fov);
}

// An orthographic view has no field of view of its own: the lens is the camera record's.
TEST_F(DepthOfFieldFrameGLTest, AnOrthographicViewGivesTheDiscOfItsDepth) {
  const float lensFov = 0.25f;
  const float fStops = 0.7f;
  const float halfHeight = 40.0f;
  m_camera.setOrthographic(-halfHeight, halfHeight, halfHeight, -halfHeight, 10.0f, 2000.0f);
  m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, kPointDistance), glm::vec3(0), glm::vec3(0, 1, 0)));
  const float coc = pointCocPixels(lensFov, fStops);
  expectDisc(coc, kPointRadius / halfHeight * kSize / 2.0f, fStops, lensFov);
}

}  // namespace
}  // namespace pryden
