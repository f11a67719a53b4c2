/*
 * Checks that view slopes and clip distances can be recovered from a projection matrix alone, for
 * a centred and an off-centre frustum.
 */
#include "base/cg/FrustumBounds.h"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace quillo::cg {
namespace {

TEST(FrustumBoundsTest, SlopesAndDepthsOfAPerspective) {
  const float fov = glm::radians(60.0f);
  const float aspect = 2.0f;
  const glm::mat4 projection = glm::perspective(fov, aspect, 0.5f, 100.0f);
  const FrustumBounds bounds = FrustumBounds::fromProjection(projection);
  const float t = std::tan(fov / 2);
  // A slope is sideways distance per unit of depth: tan 30 = 0.577, times aspect 2, gives 1.155.
  EXPECT_NEAR(bounds.rightSlope, t * aspect, 1e-5f);
  EXPECT_NEAR(bounds.leftSlope, -t * aspect, 1e-5f);
  EXPECT_NEAR(bounds.topSlope, t, 1e-5f);
  EXPECT_NEAR(bounds.bottomSlope, -t, 1e-5f);
  EXPECT_NEAR(bounds.nearPlane, 0.5f, 1e-4f);
  // Far follows from a matrix entry close to -1, so rounding costs it more digits than near.
  EXPECT_NEAR(bounds.farPlane, 100.0f, 1e-1f);
  EXPECT_EQ(bounds.origin, glm::vec3(0.0f));
  EXPECT_EQ(bounds.orientation, glm::quat(1, 0, 0, 0));
}

TEST(FrustumBoundsTest, OffCentreFrustum) {
  const glm::mat4 projection = glm::frustum(-1.0f, 3.0f, -2.0f, 1.0f, 2.0f, 50.0f);
  const FrustumBounds bounds = FrustumBounds::fromProjection(projection);
  // The edges 3, -1, 1 and -2 are divided by the near distance 2.
  EXPECT_NEAR(bounds.rightSlope, 1.5f, 1e-5f);
  EXPECT_NEAR(bounds.leftSlope, -0.5f, 1e-5f);
  EXPECT_NEAR(bounds.topSlope, 0.5f, 1e-5f);
  EXPECT_NEAR(bounds.bottomSlope, -1.0f, 1e-5f);
  EXPECT_NEAR(bounds.nearPlane, 2.0f, 1e-4f);
  EXPECT_NEAR(bounds.farPlane, 50.0f, 1e-2f);
}

}  // namespace
}  // namespace quillo::cg
