/*
 * Tests how a directional light fits its volumetric box around the camera's frustum and extends it
 * towards the light with cascades. Most checks follow one path: viewAt() builds a camera,
 * getCameraFrustumCorners() gives its corners in light space, and fitVolumetricBounds() turns them
 * into a box, view matrices and cascades. No GL context is needed.
 */
#include "renderer/lights/DirectionalLight.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"

namespace pryden {
namespace {

TEST(DirectionalVolumetricFitTest, CascadeCountTable) {
  struct Case {
    const char* name;
    float q;  // range / extent
    std::vector<float> factors;
  };
  // Each whole extent within the range gives a factor of 1, and the remainder follows as a last,
  // shorter cascade. A remainder of 0.04 is dropped and one of 0.06 is kept, so the cut lies
  // between them.
  const Case cases[] = {
      {"2.04: the small rest is dropped", 2.04f, {1.0f, 1.0f}},
      {"2.06: a third cascade of the rest", 2.06f, {1.0f, 1.0f, 0.06f}},
      {"below one: one cascade of the fraction", 0.5f, {0.5f}},
      {"a whole number", 3.0f, {1.0f, 1.0f, 1.0f}},
      {"within the box", 0.02f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> factors = DirectionalLight::volumetricCascadeFactors(c.q * 100.0f, 100.0f);
    ASSERT_EQ(factors.size(), c.factors.size());
    for (std::size_t i = 0; i < factors.size(); ++i) {
      EXPECT_NEAR(factors[i], c.factors[i], 1e-4f);
    }
  }
}

// The camera looks down -z from the given position. The default volumetric far clip of 30 ends the
// fitted frustum well before the far plane at 100.
quillo::cg::Camera viewAt(const glm::vec3& position, float farClip = 30.0f) {
  quillo::cg::Camera camera("View");
  camera.applyPerspective(0.8f, 1.5f, 1.0f, 100.0f);
  camera.updateViewMatrix(glm::inverse(glm::translate(glm::mat4(1.0f), position)));
  camera.setVolumetricsFarClip(farClip);
  return camera;
}

// Tilted about a skewed axis, so that the frustum is not aligned with the light's axes.
const glm::mat4 kLightView = glm::inverse(glm::rotate(glm::mat4(1.0f), -1.2f, glm::vec3(1, 0, 0.3f)));

DirectionalLight::VolumetricFit fitFor(const quillo::cg::Camera& camera, float range = 500.0f) {
  return DirectionalLight::fitVolumetricBounds(DirectionalLight::getCameraFrustumCorners(camera, {}, kLightView),
                                               kLightView, range, {128, 128});
}

TEST(DirectionalVolumetricFitTest, TheFittedBoxIsTexelSnappedAndEnclosesTheFrustum) {
  const quillo::cg::Camera camera = viewAt({3.0f, 1.0f, 2.0f});
  const DirectionalLight::VolumetricFit fit = fitFor(camera);
  const auto corners = DirectionalLight::getCameraFrustumCorners(camera, {}, kLightView);
  for (const glm::vec3& corner : corners) {
    // The corners are in the space of kLightView, so they go back to world space before the fitted
    // view is applied.
    const glm::vec3 local = glm::vec3(fit.volumetricViewMatrix * glm::inverse(kLightView) * glm::vec4(corner, 1.0f));
    EXPECT_GE(local.x, fit.lightSpaceBounds.min.x - 1e-3f);
    EXPECT_LE(local.x, fit.lightSpaceBounds.max.x + 1e-3f);
    EXPECT_GE(local.y, fit.lightSpaceBounds.min.y - 1e-3f);
    EXPECT_LE(local.y, fit.lightSpaceBounds.max.y + 1e-3f);
    EXPECT_GE(-local.z, -1e-3f) << "in front of the volumetric view";
    EXPECT_LE(-local.z, fit.depthExtent + 1e-3f);
  }
  // A move of a fraction of a texel leaves the box where it is (the view does not shimmer).
  const float texel = fit.lightSpaceBounds.max.x * 2.0f / 129.0f;
  // The shift is one hundredth of a texel, and the whole fit is computed anew from the moved
  // camera.
  const DirectionalLight::VolumetricFit moved = fitFor(viewAt({3.0f + texel * 0.01f, 1.0f, 2.0f}));
  EXPECT_EQ(moved.lightSpaceBounds.min, fit.lightSpaceBounds.min);
  EXPECT_EQ(moved.lightSpaceBounds.max, fit.lightSpaceBounds.max);
  EXPECT_NEAR(moved.volumetricViewMatrix[3].x, fit.volumetricViewMatrix[3].x, 1e-4f);
  EXPECT_NEAR(moved.volumetricViewMatrix[3].y, fit.volumetricViewMatrix[3].y, 1e-4f);
  // The scale falls as the light's range of 500 plus the box depth grows.
  EXPECT_NEAR(fit.densityScale, 9318.256f / (500.0f + fit.depthExtent), 1e-3f);
}

TEST(DirectionalVolumetricFitTest, CascadesContinueTheBoxTowardsTheLight) {
  // A fit with range 0 serves to learn the box depth E. The second fit can then ask for exactly
  // 2.5 E, which splits into factors 1, 1 and 0.5; this relies on the depth not depending on the
  // range.
  const DirectionalLight::VolumetricFit fit = fitFor(viewAt({0, 0, 0}), 0.0f);
  const float E = fit.depthExtent;
  const DirectionalLight::VolumetricFit withRange = fitFor(viewAt({0, 0, 0}), 2.5f * E);
  ASSERT_EQ(withRange.cascades.size(), 3u);
  // A point on the box's top (depth 0) is at the far end of cascade 0, depth E in its view.
  const glm::vec4 top = glm::inverse(withRange.volumetricViewMatrix) * glm::vec4(0, 0, 0, 1);
  EXPECT_NEAR(-(withRange.cascades[0].viewMatrix * top).z, E, 1e-2f);
  // The cascades stack up from the box towards the light, so the last one starts E + E + 0.5 E
  // above the top and is itself 0.5 E deep. The light view starts another E further out.
  EXPECT_NEAR(-(withRange.cascades[2].viewMatrix * top).z, 2.5f * E, 1e-2f);
  EXPECT_NEAR(withRange.cascades[2].lightSpaceBox.max.z, 0.5f * E, 1e-3f);
  EXPECT_NEAR(-(withRange.lightViewMatrix * top).z, 3.5f * E, 1e-2f);
}

TEST(DirectionalVolumetricFitTest, FarClipAndOverscan) {
  // With an identity light view the corners stay in world axes, and index 4 is a corner of the far
  // face, at z = -100.
  const auto near = DirectionalLight::getCameraFrustumCorners(viewAt({0, 0, 0}, 6000.0f), {}, glm::mat4(1.0f));
  EXPECT_NEAR(near[4].z, -100.0f, 1e-3f) << "a volumetric far clip beyond the far plane stops at the far plane";
  quillo::cg::Camera camera = viewAt({0, 0, 0});
  const DirectionalLight::PerspectiveFrustum plain = DirectionalLight::getPerspectiveFrustum(camera, {});
  EXPECT_FLOAT_EQ(plain.verticalFov, 0.8f);
  EXPECT_FLOAT_EQ(plain.aspect, 1.5f);
  const DirectionalLight::PerspectiveFrustum overscanned = DirectionalLight::getPerspectiveFrustum(camera, {10, 20});
  // An overscan value p scales its axis by 100 / (100 + p). The second value, 20, narrows the
  // vertical tangent and the first, 10, the horizontal one, so the aspect becomes 1.5 * 1.2 / 1.1,
  // about 1.64.
  EXPECT_FLOAT_EQ(overscanned.verticalFov, 2.0f * std::atan(std::tan(0.4f) * 100.0f / 120.0f));
  EXPECT_FLOAT_EQ(overscanned.aspect, 1.5f * (100.0f / 110.0f) / (100.0f / 120.0f));
}

}  // namespace
}  // namespace pryden
