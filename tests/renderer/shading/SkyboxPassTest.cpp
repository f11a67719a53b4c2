/*
 * Checks the sense of the environment rotation: a quarter turn about +y takes -z to -x and leaves
 * +y where it is.
 */
#include "renderer/shading/SkyboxPass.h"

#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

namespace pryden {
namespace {

TEST(SkyboxPassTest, EnvironmentMatrixRotatesAboutY) {
  const glm::mat3 m = SkyboxPass::environmentMatrix(glm::radians(90.0f));
  const glm::vec3 ahead = m * glm::vec3(0, 0, -1);
  EXPECT_NEAR(ahead.x, -1.0f, 1e-6f);
  EXPECT_NEAR(ahead.z, 0.0f, 1e-6f);
  const glm::vec3 up = m * glm::vec3(0, 1, 0);
  EXPECT_NEAR(up.y, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace pryden
