/*
 * Checks that a Transformable starts with its given name and an identity transform, and takes its
 * position from the transform set on it.
 */
#include "base/cg/Transformable.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace quillo::cg {
namespace {

TEST(TransformableTest, TransformAndPosition) {
  Transformable node("Light");
  EXPECT_EQ(node.getName(), "Light");
  EXPECT_EQ(node.getTransform(), glm::mat4(1.0f));
  const glm::mat4 m =
      glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) * glm::rotate(glm::mat4(1.0f), 1.0f, glm::vec3(0, 1, 0));
  node.setTransform(m);
  EXPECT_EQ(node.getTransform(), m);
  // The rotation is applied before the translation, so it leaves the position at (1, 2, 3).
  EXPECT_EQ(node.getPosition(), glm::vec3(1, 2, 3));
}

}  // namespace
}  // namespace quillo::cg
