/*
 * Checks the projection matrices by sending view space points through them and comparing
 * normalised device coordinates. Two depth conventions are covered: near to far runs from -1 to 1
 * normally and from 1 to 0 when reversed. GLM's own matrices serve as reference for the normal
 * convention. Jitter and film offset are tested as shifts of the image that leave depth alone, and
 * the lens formulas are checked by round trip.
 */
#include "base/cg/Projection.h"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace quillo::cg {
namespace {

// The division by w turns clip space into normalised device coordinates. The camera looks along
// -z, so a point at distance d in front of it is passed in with z = -d.
glm::vec3 toNdc(const glm::mat4& projection, const glm::vec3& view) {
  const glm::vec4 clip = projection * glm::vec4(view, 1.0f);
  return glm::vec3(clip) / clip.w;
}

constexpr float kNear = 0.5f;
constexpr float kFar = 200.0f;
const float kFov = glm::radians(50.0f);

TEST(ProjectionTest, NearAndFarMapToTheDepthsOfEachConvention) {
  const glm::vec2 noJitter(0.0f);
  // The box variant takes its near and far distances from the box's z range, as positive numbers,
  // even though visible points have negative z.
  const struct {
    const char* name;
    glm::mat4 projection;
    float nearDepth, farDepth;
  } cases[] = {
      {"perspective", makePerspective(kFov, 1.5f, std::nullopt, kNear, kFar, noJitter, false), -1.0f, 1.0f},
      {"perspective reverse", makePerspective(kFov, 1.5f, std::nullopt, kNear, kFar, noJitter, true), 1.0f, 0.0f},
      {"orthographic", makeOrthographic(-3, 5, 2, -1, std::nullopt, kNear, kFar), -1.0f, 1.0f},
      {"orthographic reverse", makeOrthographic(-3, 5, 2, -1, std::nullopt, kNear, kFar, true), 1.0f, 0.0f},
      {"orthographic by size", makeOrthographic(4.0f, 3.0f, std::nullopt, kNear, kFar), -1.0f, 1.0f},
      {"orthographic by box", makeOrthographic(BoundingBox({-1, -1, kNear}, {1, 1, kFar}), std::nullopt), -1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The points lie off the axis to show that depth does not depend on x or y.
    EXPECT_NEAR(toNdc(c.projection, {0.3f, -0.2f, -kNear}).z, c.nearDepth, 1e-5f);
    EXPECT_NEAR(toNdc(c.projection, {10.0f, 7.0f, -kFar}).z, c.farDepth, 1e-4f);
    // Depth is monotonic in between, in the convention's direction.
    const float middle = toNdc(c.projection, {0, 0, -(kNear + kFar) / 2}).z;
    // The product is positive when both differences have the same sign, so one test serves both
    // directions. Reversed, far minus near is -1, and the middle depth must lie below 1.
    EXPECT_GT((middle - c.nearDepth) * (c.farDepth - c.nearDepth), 0.0f);
    EXPECT_GT((c.farDepth - middle) * (c.farDepth - c.nearDepth), 0.0f);
  }
}

TEST(ProjectionTest, PerspectiveMatchesGlmWithoutOffsetOrJitter) {
  const glm::mat4 ours = makePerspective(kFov, 1.5f, std::nullopt, kNear, kFar, glm::vec2(0.0f), false);
  const glm::mat4 reference = glm::perspective(kFov, 1.5f, kNear, kFar);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(ours[c][r], reference[c][r], 1e-5f) << c << r;
  const glm::mat4 ortho = makeOrthographic(-3, 5, 2, -1, std::nullopt, kNear, kFar);
  // makeOrthographic takes top before bottom, while glm::ortho takes bottom before top, so 2 and
  // -1 change places here.
  const glm::mat4 orthoReference = glm::ortho(-3.0f, 5.0f, -1.0f, 2.0f, kNear, kFar);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(ortho[c][r], orthoReference[c][r], 1e-6f) << c << r;
}

TEST(ProjectionTest, NoFarPlaneReachesToInfinity) {
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    // A far distance of 0 stands for no far plane.
    const glm::mat4 p = makePerspective(kFov, 1.0f, std::nullopt, kNear, 0.0f, glm::vec2(0.0f), reverse);
    EXPECT_NEAR(toNdc(p, {0, 0, -kNear}).z, reverse ? 1.0f : -1.0f, 1e-6f);
    // At distance 1e7 the reversed depth is about 0.5 / 1e7 = 5e-8, and the normal one falls short
    // of 1 by about twice that, both within the tolerance.
    EXPECT_NEAR(toNdc(p, {0, 0, -1e7f}).z, reverse ? 0.0f : 1.0f, 1e-6f);
    const float a = toNdc(p, {0, 0, -10.0f}).z;
    const float b = toNdc(p, {0, 0, -100.0f}).z;
    // Depth must still change between 10 and 100, falling when reversed and rising otherwise.
    EXPECT_TRUE(reverse ? b < a : b > a);
  }
}

// Jitter moves the image by minus the jitter, film offset by (-2x, +2y), at every depth.
TEST(ProjectionTest, JitterAndFilmOffsetShiftNormalisedDeviceCoordinates) {
  const glm::vec2 jitter(0.01f, -0.02f);
  const glm::dvec2 offset(0.1, 0.05);
  // The points lie at distances 1, 3 and 150. A shift that was not scaled by w in clip space would
  // shrink with distance and fail at the far ones.
  const glm::vec3 points[] = {{0, 0, -1}, {0.7f, -0.4f, -3}, {-20, 15, -150}};
  for (bool reverse : {false, true}) {
    const glm::mat4 plain = makePerspective(kFov, 1.5f, std::nullopt, kNear, kFar, glm::vec2(0.0f), reverse);
    const glm::mat4 jittered = makePerspective(kFov, 1.5f, std::nullopt, kNear, kFar, jitter, reverse);
    const glm::mat4 shifted = makePerspective(kFov, 1.5f, offset, kNear, kFar, glm::vec2(0.0f), reverse);
    for (const glm::vec3& p : points) {
      SCOPED_TRACE(testing::Message() << reverse << " " << p.x << " " << p.z);
      const glm::vec3 base = toNdc(plain, p);
      const glm::vec3 j = toNdc(jittered, p);
      EXPECT_NEAR(j.x, base.x - jitter.x, 1e-5f);
      EXPECT_NEAR(j.y, base.y - jitter.y, 1e-5f);
      EXPECT_NEAR(j.z, base.z, 1e-6f);
      const glm::vec3 s = toNdc(shifted, p);
      // The offset (0.1, 0.05) becomes a shift of -0.2 in x and +0.1 in y, the same in both depth
      // conventions.
      EXPECT_NEAR(s.x, base.x - 0.2f, 1e-5f);
      EXPECT_NEAR(s.y, base.y + 0.1f, 1e-5f);
      EXPECT_NEAR(s.z, base.z, 1e-6f);
    }
  }
  const glm::mat4 ortho = makeOrthographic(-3, 5, 2, -1, std::nullopt, kNear, kFar);
  const glm::mat4 orthoShifted = makeOrthographic(-3, 5, 2, -1, offset, kNear, kFar);
  for (const glm::vec3& p : points) {
    EXPECT_NEAR(toNdc(orthoShifted, p).x, toNdc(ortho, p).x - 0.2f, 1e-5f);
    EXPECT_NEAR(toNdc(orthoShifted, p).y, toNdc(ortho, p).y + 0.1f, 1e-5f);
  }
}

TEST(ProjectionTest, FieldOfViewAndFocalLength) {
  const float vertical = glm::radians(40.0f);
  EXPECT_NEAR(computeHorizontalFov(vertical, 1.0f), vertical, 1e-6f);
  const float horizontal = computeHorizontalFov(vertical, 16.0f / 9.0f);
  // Aspect ratio scales the tangent of the half angle, not the angle: tan(20 degrees) = 0.364
  // times 16 / 9 is 0.647, so 40 degrees vertical gives about 65.8 horizontal.
  EXPECT_NEAR(std::tan(horizontal / 2), std::tan(vertical / 2) * 16.0f / 9.0f, 1e-6f);
  EXPECT_NEAR(verticalFovFromHorizontal(horizontal, 1920.0f, 1080.0f), vertical, 1e-6f);
  // A 36 mm sensor behind a 90 degree lens: 18 mm.
  EXPECT_NEAR(computeFocalLength(36.0f, glm::radians(90.0f)), 18.0f, 1e-4f);
}

}  // namespace
}  // namespace quillo::cg
