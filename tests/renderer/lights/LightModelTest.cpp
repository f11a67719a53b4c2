/*
 * Drives the light models with fake components and scenes and checks what they write back. A model
 * is built from a numeric type, its `updateShadowCamera` is called, and the results are read from
 * the component: the camera, `shadowFar` and the volumetric projection. The choice of shading
 * variant and the cube face views are static functions, tested without a component. Expected
 * values are worked out in the tests with glm or listed in tables. Exact comparisons are used
 * where a value is passed through or built by the same glm call, tolerances where it may be
 * computed along another route.
 */
#include "renderer/lights/LightModel.h"

#include <memory>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "detail/LightFixtures.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/CascadedShadowmaps.h"
#include "renderer/lights/DirectionalLight.h"
#include "renderer/lights/DualParaboloidShadowmap.h"
#include "renderer/lights/PointLight.h"
#include "renderer/lights/Shadowmap.h"
#include "renderer/lights/SpotLight.h"

namespace pryden {
namespace {

using test::FakeLightComponent;
using test::FakeLightScene;

// Radians in one degree, so 90 * kDegree is about 1.5708, the unit in which the camera reports its
// field of view.
constexpr float kDegree = 0.017453292f;

// Maps the numeric light type to its model, using the same numbers that `getLightType` returns.
// Type 3 goes through the default branch, so any unknown number also gives an area light and the
// result is never null.
std::unique_ptr<LightModel> makeModel(std::int32_t type) {
  switch (type) {
    case 0:
      return std::make_unique<PointLight>();
    case 1:
      return std::make_unique<SpotLight>();
    case 2:
      return std::make_unique<DirectionalLight>();
    default:
      return std::make_unique<AreaLight>();
  }
}

TEST(LightModelTest, TypesNamesAndDebugSwitch) {
  // Indexed by light type, so the order has to follow the cases of `makeModel`.
  const char* names[] = {"PointLight", "SpotLight", "DirectionalLight", "AreaLight"};
  for (std::int32_t type = 0; type < 4; ++type) {
    const std::unique_ptr<LightModel> model = makeModel(type);
    EXPECT_EQ(model->getLightType(), type);
    EXPECT_EQ(model->getName(), names[type]);
    // Debug drawing starts enabled and `toggleDebugDraw` returns the state after the switch: false
    // on the first call, true again on the second.
    EXPECT_TRUE(model->isDebugDrawEnabled());
    EXPECT_FALSE(model->toggleDebugDraw());
    EXPECT_TRUE(model->toggleDebugDraw());
  }
  // State of a directional light before its first update. The view matrix is all zeros, not the
  // identity, so it cannot be used to transform anything until an update has set it.
  const DirectionalLight directional;
  EXPECT_EQ(directional.getLightSpaceBounds(), quillo::cg::BoundingBox(glm::vec3(0.0f), glm::vec3(1.0f)));
  EXPECT_EQ(directional.getLightViewMatrix(), glm::mat4(0.0f));
  EXPECT_TRUE(directional.getVolumetricCascades().empty());
  EXPECT_EQ(directional.getInfiniteVolumeDensityScale(), 0.0f);
  EXPECT_TRUE(directional.isStabilized());
}

TEST(LightModelTest, VariantPerLightAndMapKind) {
  // No pool: the maps have no layers, which the choice does not look at.
  const DualParaboloidShadowmap paraboloid;
  const Shadowmap planar;
  const CascadedShadowmaps cascaded;
  struct Case {
    std::int32_t lightType;
    std::int32_t shadowType;
    const IShadowmap* map;
    const char* variant;
  };
  // Shadow type 0 gives NoShadows for light types 0 to 3 whatever the map, and so does a null map,
  // as the second row shows. Otherwise the light type decides first: a spot light stays planar and
  // a directional light stays cascaded even with another kind of map. Point and area lights look
  // at the map: a dual paraboloid gets its own variant, and the other kinds fall to the virtual
  // cube, as with {3, 1, cascaded}. Light type 4 is unknown and gives an empty name.
  const Case cases[] = {
      {0, 0, nullptr, "NoShadows"},
      {0, 1, nullptr, "NoShadows"},
      {0, 0, &paraboloid, "NoShadows"},
      {0, 1, &paraboloid, "DualParaboloidShadows"},
      {0, 1, &planar, "VirtualCubeShadows"},
      {1, 0, &planar, "NoShadows"},
      {1, 1, &planar, "PlanarShadows"},
      {1, 3, &paraboloid, "PlanarShadows"},
      {2, 0, &cascaded, "NoShadows"},
      {2, 1, &cascaded, "Cascades"},
      {2, 1, &planar, "Cascades"},
      {3, 0, &paraboloid, "NoShadows"},
      {3, 7, &paraboloid, "DualParaboloidShadows"},
      {3, 1, &cascaded, "VirtualCubeShadows"},
      {4, 1, &planar, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lightType << " " << c.shadowType << " " << c.variant);
    EXPECT_EQ(LightModel::chooseLightingVariant(c.lightType, c.shadowType, c.map), c.variant);
  }
}

TEST(LightModelTest, ShadowCameraFieldOfViewPerLight) {
  struct Case {
    std::int32_t type;
    std::int32_t shadowType;
    float outerAngle;
    float expectedFov;
  };
  // Point and area lights use a 90 degree field of view, widened to 91 degrees for shadow type 7.
  // A spot light takes its outer angle as the whole field of view in radians, and type 7 does not
  // widen it: 1.3 stays 1.3.
  const Case cases[] = {
      {0, 1, 0.0f, 90.0f * kDegree}, {0, 7, 0.0f, 91.0f * kDegree}, {3, 2, 0.0f, 90.0f * kDegree},
      {3, 7, 0.0f, 91.0f * kDegree}, {1, 1, 0.7f, 0.7f},            {1, 7, 1.3f, 1.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.shadowType);
    FakeLightComponent component(c.type);
    component.light.shadow.type = c.shadowType;
    component.light.spot.outerAngle = c.outerAngle;
    component.light.shadow.customShadowRange = 250.0f;
    // Rotates about y first and then translates. With both parts present, a view that ignored
    // either one, or applied them in the wrong order, would differ from the inverse below.
    component.world = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) *
                      glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0, 1, 0));
    FakeLightScene scene;
    makeModel(c.type)->updateShadowCamera(component, scene, quillo::cg::Camera());
    const quillo::cg::Camera& camera = component.camera;
    EXPECT_NEAR(camera.getVerticalFov(), c.expectedFov, 1e-6f);
    EXPECT_FLOAT_EQ(camera.getAspectRatio(), 1.0f);
    // The near plane is expected at 10 for each of these lights; the far plane tests below build
    // on the same number.
    EXPECT_FLOAT_EQ(camera.getNear(), 10.0f);
    EXPECT_FLOAT_EQ(camera.getFar(), 250.0f);
    EXPECT_FLOAT_EQ(component.shadowFar, 250.0f);
    const glm::mat4 expectedView = glm::inverse(component.world);
    for (int col = 0; col < 4; ++col) {
      for (int row = 0; row < 4; ++row) {
        // glm matrices are indexed by column first, and their == is exact, so the elements are
        // compared one by one with a tolerance.
        EXPECT_NEAR(camera.getViewMatrix()[col][row], expectedView[col][row], 1e-5f);
      }
    }
    // A perspective of that field of view: tan(fov / 2) = 1 / projection[1][1].
    EXPECT_NEAR(1.0f / camera.getProjectionMatrix()[1][1], std::tan(c.expectedFov * 0.5f), 1e-5f);
  }
}

TEST(LightModelTest, FarPlaneFromTheSceneOrTheCustomRange) {
  FakeLightScene scene;
  // The box measures 40 x 5 x 30, so the automatic far plane is its diagonal, sqrt(1600 + 25 +
  // 900), about 50.25. The object box has a diagonal of only about 1.73, so using the wrong box
  // would show.
  scene.sceneBounds = quillo::cg::BoundingBox(glm::vec3(-10, 0, -20), glm::vec3(30, 5, 10));
  scene.objectBounds = quillo::cg::BoundingBox(glm::vec3(0), glm::vec3(1));
  // Type 2 is left out because a directional light's update does not touch the component's
  // projection, as the next test checks.
  for (const std::int32_t type : {0, 1, 3}) {
    SCOPED_TRACE(type);
    FakeLightComponent component(type);
    component.light.shadow.type = 1;
    component.light.spot.outerAngle = 1.0f;
    component.light.shadow.automaticShadowRangeEnabled = true;
    // Set while the automatic range is on, to show that the custom value is ignored until the
    // switch is turned off below.
    component.light.shadow.customShadowRange = 77.0f;
    makeModel(type)->updateShadowCamera(component, scene, quillo::cg::Camera());
    EXPECT_FLOAT_EQ(component.shadowFar, glm::length(glm::vec3(40, 5, 30))) << "the scene box with the light shapes";
    EXPECT_FLOAT_EQ(component.camera.getFar(), component.shadowFar);

    // The same component is updated again, so this also checks that the earlier automatic far
    // plane does not linger.
    component.light.shadow.automaticShadowRangeEnabled = false;
    makeModel(type)->updateShadowCamera(component, scene, quillo::cg::Camera());
    EXPECT_EQ(component.shadowFar, 77.0f);

    // The record's default range (0) and an empty scene would put the far plane before the near one.
    component.light.shadow.customShadowRange = 0.0f;
    makeModel(type)->updateShadowCamera(component, scene, quillo::cg::Camera());
    // The far plane is held at least `kMinimumShadowDepthRange` beyond the near plane at 10. A far
    // plane at or before the near one would give a degenerate or reversed projection.
    EXPECT_EQ(component.shadowFar, 10.0f + LightModel::kMinimumShadowDepthRange);
    component.light.shadow.automaticShadowRangeEnabled = true;
    FakeLightScene empty;
    makeModel(type)->updateShadowCamera(component, empty, quillo::cg::Camera());
    EXPECT_EQ(component.shadowFar, 10.0f + LightModel::kMinimumShadowDepthRange);
  }
}

TEST(LightModelTest, PointLightVolumetricBoxAndDirectionalLightView) {
  FakeLightComponent point(0);
  // Differs from the shadow range of 100 on purpose: the volumetric box must take its half extent
  // from the extinction range, giving -500 to 500 on each axis, in depth as well, so that it
  // surrounds the light.
  point.light.volumetrics.extinctionShadowRange = 500.0f;
  point.light.shadow.customShadowRange = 100.0f;
  FakeLightScene scene;
  // A temporary model is enough, since the results checked here are stored in the component and
  // outlive it.
  PointLight().updateShadowCamera(point, scene, quillo::cg::Camera());
  const glm::mat4 box = glm::ortho(-500.0f, 500.0f, -500.0f, 500.0f, -500.0f, 500.0f);
  EXPECT_EQ(point.volumetricProjection, box);

  FakeLightComponent directional(2);
  directional.world = glm::rotate(glm::mat4(1.0f), 1.0f, glm::normalize(glm::vec3(1, 1, 0)));
  // Taken before the update, because the check at the end is that the update sets the view and
  // leaves this projection alone.
  const glm::mat4 projectionBefore = directional.camera.getProjectionMatrix();
  DirectionalLight().updateShadowCamera(directional, scene, quillo::cg::Camera());
  const glm::mat4 expected = glm::inverse(directional.world);
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      EXPECT_NEAR(directional.camera.getViewMatrix()[col][row], expected[col][row], 1e-5f);
    }
  }
  EXPECT_EQ(directional.camera.getProjectionMatrix(), projectionBefore) << "the cascades set their own projections";
}

TEST(LightModelTest, CubeFaceViewsLookAlongTheSixAxes) {
  const glm::vec3 p(3, -2, 5);
  const std::array<glm::mat4, 6> views = PointBasedLight::cubeFaceViewMatrices(p);
  // Faces in the order +x, -x, +y, -y, +z, -z, which is the layer order of an OpenGL cube map. The
  // views are matched to it by index.
  const glm::vec3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // The up vectors follow the cube map convention. The two y faces need an up along z, because -y
  // would be parallel to their viewing direction and leave the view undefined.
  const glm::vec3 ups[] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
  for (int face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    const glm::mat4& view = views[static_cast<std::size_t>(face)];
    // The light position has to land on the view space origin.
    const glm::vec3 eye = view * glm::vec4(p, 1.0f);
    EXPECT_NEAR(glm::length(eye), 0.0f, 1e-5f);
    // A view looks down its own -z, so a point one unit ahead must land at z = -1.
    const glm::vec3 ahead = view * glm::vec4(p + directions[face], 1.0f);
    EXPECT_NEAR(ahead.z, -1.0f, 1e-5f);
    // With w = 0 the vector is treated as a direction, so the view's translation does not affect
    // it.
    const glm::vec3 up = view * glm::vec4(ups[face], 0.0f);
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace pryden
