/*
 * Checks the CPU side of light culling without a GL context. The first test feeds single lights to
 * `lightReach` and compares the distance with a hand-computed one. The second projects spheres,
 * the shape a reach describes around a light, through `sphereScreenBounds` and checks the pixel
 * rectangle. Both functions return an optional whose empty state means "no bound", which differs
 * from a zero reach or an empty rectangle, where nothing is lit or visible.
 */
#include "renderer/lights/LightReach.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"

namespace pryden {
namespace {

// The reach ends where I * max(C) * attenuation falls to the radiance threshold (0.001 by
// default): R / sqrt(threshold / (I max C)) for the inverse-square falloffs, R the host's falloff
// radius when it is given.
TEST(LightReach, EndsWhereTheRadianceFallsBelowTheThreshold) {
  struct Case {
    const char* name;
    std::int32_t falloffType;
    glm::vec2 falloff;
    float customAttenuation;
    float intensity;
    glm::vec3 color;
    float multiplier;
    bool clipFar;
    glm::vec2 clipFarRange;
    // Empty when the light has no limit, 0 when it reaches nowhere.
    std::optional<float> expected;
  };
  const glm::vec3 white(1.0f);
  // With white light of intensity 1 and R = 100, the reach is 100 / sqrt(0.001) = 3162.28; a
  // brightest channel of 0.25 halves it to 1581.14. The linear row gives 5 - 3 * 0.001 = 4.997.
  // Equal inner and outer distances form a step, which must not divide by their zero difference. A
  // far clip caps the result at the end of its range, here 20. A negative intensity counts by its
  // magnitude.
  const Case cases[] = {
      {"none reaches everywhere", 0, {0, 0}, 1, 1, white, 1, false, {0, 0}, std::nullopt},
      {"none too dim to reach the threshold", 0, {0, 0}, 1, 0.0005f, white, 1, false, {0, 0}, 0.0f},
      {"linear ends just before its outer distance", 1, {2, 5}, 1, 1, white, 1, false, {0, 0}, 4.997f},
      {"linear step ends at its inner distance", 1, {4, 4}, 1, 1, white, 1, false, {0, 0}, 4.0f},
      {"inverse square from the falloff radius", 2, {0, 100}, 1, 1, white, 1, false, {0, 0}, 3162.2776f},
      {"inverse square from the custom distance without a radius", 2, {0, 0}, 2, 1, white, 1, false, {0, 0},
       63.245553f},
      {"the example scene's point light", 2, {0, 100}, 1, 10.132118f, {1.0f, 0.6f, 0.4f}, 1, false, {0, 0},
       10065.843f},
      {"the brightest channel counts", 2, {0, 100}, 1, 1, {0.25f, 0.1f, 0}, 1, false, {0, 0}, 1581.1388f},
      {"clamped inverse square too dim", 3, {0, 30}, 1, 0.0005f, white, 1, false, {0, 0}, 0.0f},
      {"clamped inverse square", 3, {0, 30}, 1, 1, white, 1, false, {0, 0}, 948.68330f},
      {"far clip bounds an unbounded falloff", 0, {0, 0}, 1, 1, white, 1, true, {10, 20}, 20.0f},
      {"the nearer of reach and far clip", 2, {0, 100}, 1, 1, white, 1, true, {10, 20}, 20.0f},
      {"no multiplier, no light", 2, {0, 100}, 1, 1, white, 0, false, {0, 0}, 0.0f},
      {"a darkening light reaches as far as a lighting one", 2, {0, 100}, 1, -1, white, 1, false, {0, 0},
       3162.2776f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shared::Light light{quillo::data::Identifier{1}};
    light.source.falloffType = c.falloffType;
    light.source.falloff = c.falloff;
    light.source.customAttenuation = c.customAttenuation;
    light.source.intensity = c.intensity;
    light.source.color = c.color;
    light.source.attenuationMultiplier = c.multiplier;
    light.source.clipFarEnabled = c.clipFar;
    light.source.clipFarRange = c.clipFarRange;
    // No threshold is passed, so the default applies.
    const std::optional<float> reach = lightReach(light);
    // An assertion, not an expectation, because the comparison below dereferences both optionals.
    ASSERT_EQ(reach.has_value(), c.expected.has_value());
    if (reach) {
      // Relative for reaches above 1 and absolute below, so an expected 0 still has a usable
      // tolerance.
      EXPECT_NEAR(*reach, *c.expected, 1e-5f * std::max(1.0f, *c.expected));
    }
  }
}

// A camera at (0, 0, 10) looking down -z whose view is 100 x 100 pixels over [-5, 5]^2 at z = 0.
TEST(LightReach, SphereBoundsCoverTheSphereAndMissWhatIsOutOfView) {
  quillo::cg::Camera camera("camera");
  camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0)));
  // tan(fov / 2) = 0.5, so at 10 units from the eye the view is 5 units to each side and one unit
  // covers 10 pixels.
  camera.applyPerspective(2.0f * std::atan(0.5f), 1.0f, 0.1f, 100.0f);
  const glm::ivec2 size(100, 100);

  const std::optional<PixelRect> centre = sphereScreenBounds(camera, glm::vec3(0.0f), 1.0f, size);
  ASSERT_TRUE(centre.has_value());
  // The sphere's silhouette spans about +-1.005 at z = 0, i.e. pixels 40 to 60; the box of the
  // sphere projected from its near face is wider, plus a pixel of margin.
  EXPECT_LE(centre->x, 39);
  // The near face lies 9 units from the eye, where a radius of 1 covers 50 / 4.5 = 11.1 pixels, so
  // the box runs from about 38.9 to 61.1 before the margin. The next two checks keep it from being
  // needlessly large.
  EXPECT_GE(centre->x + centre->width, 61);
  EXPECT_GT(centre->x, 30);
  EXPECT_LT(centre->x + centre->width, 70);
  EXPECT_EQ(centre->x, centre->y);

  // Centred on the lower left corner of the view, so part of the box falls outside and must be cut
  // to start at 0 instead of going negative. World y = -5 maps to row 0, so rows count from the
  // bottom.
  const std::optional<PixelRect> corner = sphereScreenBounds(camera, glm::vec3(-5.0f, -5.0f, 0.0f), 1.0f, size);
  ASSERT_TRUE(corner.has_value());
  EXPECT_EQ(corner->x, 0);
  EXPECT_EQ(corner->y, 0);
  EXPECT_FALSE(corner->isEmpty());

  // The sphere covers x from 8 to 10, while the view ends near 5 at that depth. The result is
  // dereferenced directly, so a value must be present, holding an empty rectangle.
  EXPECT_TRUE(sphereScreenBounds(camera, glm::vec3(9.0f, 0.0f, 0.0f), 1.0f, size)->isEmpty()) << "beside the view";
  EXPECT_TRUE(sphereScreenBounds(camera, glm::vec3(0.0f, 0.0f, 12.0f), 1.0f, size)->isEmpty()) << "behind the eye";
  // The sphere spans z from 8.5 to 10.5, across the near plane at 9.9 and the eye at 10. Points at
  // or behind the eye have no usable projection, so no rectangle is returned.
  EXPECT_FALSE(sphereScreenBounds(camera, glm::vec3(0.0f, 0.0f, 9.5f), 1.0f, size).has_value())
      << "crossing the near plane: the whole target";
  // An infinite radius has no finite screen box either, and is reported the same way.
  EXPECT_FALSE(sphereScreenBounds(camera, glm::vec3(0.0f), INFINITY, size).has_value());
}

}  // namespace
}  // namespace pryden
