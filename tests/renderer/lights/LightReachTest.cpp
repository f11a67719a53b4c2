#include "renderer/lights/LightReach.h"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"

namespace pryden {
namespace {

TEST(LightReach, EndsWhereTheAttenuationReachesZero) {
  struct Case {
    const char* name;
    std::int32_t falloffType;
    glm::vec2 falloff;
    float multiplier;
    bool clipFar;
    glm::vec2 clipFarRange;
    std::optional<float> expected;
  };
  const Case cases[] = {
      {"none reaches everywhere", 0, {0, 0}, 1, false, {0, 0}, std::nullopt},
      {"linear ends at its outer distance", 1, {2, 5}, 1, false, {0, 0}, 5.0f},
      {"linear step ends at its inner distance", 1, {4, 4}, 1, false, {0, 0}, 4.0f},
      {"inverse square without window is unbounded", 2, {0, 0}, 1, false, {0, 0}, std::nullopt},
      {"inverse square ends at its window", 2, {0, 100}, 1, false, {0, 0}, 100.0f},
      {"clamped inverse square ends at its window", 3, {0, 30}, 1, false, {0, 0}, 30.0f},
      {"far clip bounds an unbounded falloff", 0, {0, 0}, 1, true, {10, 20}, 20.0f},
      {"the nearer of window and far clip", 2, {0, 100}, 1, true, {10, 20}, 20.0f},
      {"no multiplier, no light", 2, {0, 100}, 0, false, {0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shared::Light light{quillo::data::Identifier{1}};
    light.source.falloffType = c.falloffType;
    light.source.falloff = c.falloff;
    light.source.attenuationMultiplier = c.multiplier;
    light.source.clipFarEnabled = c.clipFar;
    light.source.clipFarRange = c.clipFarRange;
    EXPECT_EQ(lightReach(light), c.expected);
  }
}

// A camera at (0, 0, 10) looking down -z whose view is 100 x 100 pixels over [-5, 5]^2 at z = 0.
TEST(LightReach, SphereBoundsCoverTheSphereAndMissWhatIsOutOfView) {
  quillo::cg::Camera camera("camera");
  camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0)));
  camera.applyPerspective(2.0f * std::atan(0.5f), 1.0f, 0.1f, 100.0f);
  const glm::ivec2 size(100, 100);

  const std::optional<PixelRect> centre = sphereScreenBounds(camera, glm::vec3(0.0f), 1.0f, size);
  ASSERT_TRUE(centre.has_value());
  // The sphere's silhouette spans about +-1.005 at z = 0, i.e. pixels 40 to 60; the box of the
  // sphere projected from its near face is wider, plus a pixel of margin.
  EXPECT_LE(centre->x, 39);
  EXPECT_GE(centre->x + centre->width, 61);
  EXPECT_GT(centre->x, 30);
  EXPECT_LT(centre->x + centre->width, 70);
  EXPECT_EQ(centre->x, centre->y);

  const std::optional<PixelRect> corner = sphereScreenBounds(camera, glm::vec3(-5.0f, -5.0f, 0.0f), 1.0f, size);
  ASSERT_TRUE(corner.has_value());
  EXPECT_EQ(corner->x, 0);
  EXPECT_EQ(corner->y, 0);
  EXPECT_FALSE(corner->isEmpty());

  EXPECT_TRUE(sphereScreenBounds(camera, glm::vec3(9.0f, 0.0f, 0.0f), 1.0f, size)->isEmpty()) << "beside the view";
  EXPECT_TRUE(sphereScreenBounds(camera, glm::vec3(0.0f, 0.0f, 12.0f), 1.0f, size)->isEmpty()) << "behind the eye";
  EXPECT_FALSE(sphereScreenBounds(camera, glm::vec3(0.0f, 0.0f, 9.5f), 1.0f, size).has_value())
      << "crossing the near plane: the whole target";
  EXPECT_FALSE(sphereScreenBounds(camera, glm::vec3(0.0f), INFINITY, size).has_value());
}

}  // namespace
}  // namespace pryden
