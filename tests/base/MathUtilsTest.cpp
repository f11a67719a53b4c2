/*
 * Checks integer rounding, aspect ratio fitting and the cube face rotations against values worked
 * out by hand.
 */
#include "base/cg/MathUtils.h"

#include <gtest/gtest.h>

namespace quillo::cg {
namespace {

TEST(MathUtilsTest, RoundUpToMultiple) {
  // Multiple 0 returns the value unchanged, which avoids a division by zero; 17 with 16 goes up to
  // 32.
  const struct {
    int value, multiple, expected;
  } cases[] = {{7, 2, 8}, {8, 2, 8}, {7, 0, 7}, {0, 2, 0}, {-3, 2, 0}, {1, 16, 16}, {17, 16, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " " << c.multiple);
    EXPECT_EQ(roundUpToMultiple(c.value, c.multiple), c.expected);
  }
}

TEST(MathUtilsTest, FitAspectRatio) {
  // For 4:3 in 1920x1080 the height limits, so the width is 1080 * 4 / 3 = 1440. For 2:1 in
  // 1000x1000 the width limits.
  const struct {
    double W, H, w, h, ew, eh;
  } cases[] = {{1920, 1080, 4, 3, 1440, 1080}, {1000, 1000, 2, 1, 1000, 500}, {100, 100, 1, 1, 100, 100}};
  for (const auto& c : cases) {
    // fitAspectRatio overwrites its last two arguments, hence the copies.
    double w = c.w;
    double h = c.h;
    fitAspectRatio(c.W, c.H, w, h);
    EXPECT_DOUBLE_EQ(w, c.ew);
    EXPECT_DOUBLE_EQ(h, c.eh);
  }
}

TEST(MathUtilsTest, CubeFaceRotations) {
  // Face 2 and numbers outside 0 to 5 give the identity.
  for (int face : {2, 6, -1}) {
    EXPECT_EQ(getCubeFaceRotation(face), glm::mat4(1.0f)) << face;
  }
  // Face 0 turns +x towards -y (a quarter turn about -z); face 3 is a half turn about z.
  const glm::vec4 x(1, 0, 0, 0);
  const struct {
    int face;
    glm::vec4 expected;
  } cases[] = {{0, {0, -1, 0, 0}}, {1, {0, 1, 0, 0}}, {3, {-1, 0, 0, 0}}, {4, {1, 0, 0, 0}}, {5, {1, 0, 0, 0}}};
  for (const auto& c : cases) {
    const glm::vec4 turned = getCubeFaceRotation(c.face) * x;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(turned[i], c.expected[i], 1e-6f) << c.face;
  }
  const glm::vec4 y(0, 1, 0, 0);
  // Face 4 leaves x where it is, so its turn shows only on y, which goes to -z.
  const glm::vec4 turned = getCubeFaceRotation(4) * y;
  EXPECT_NEAR(turned.z, -1.0f, 1e-6f);
  EXPECT_EQ(&getCubeFaceRotation(1), &getCubeFaceRotation(1));
}

}  // namespace
}  // namespace quillo::cg
