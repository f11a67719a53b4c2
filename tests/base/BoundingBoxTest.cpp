/*
 * Checks how an axis-aligned box is built, grown, measured, transformed and hashed. The tests lean
 * on the empty box, whose inverted infinite bounds let the first merged box or point set the
 * bounds exactly. Several functions take a flag that tells positions (true) from directions
 * (false), and only positions are moved by a translation. The two corner lists have different
 * fixed orders, which callers that index into them depend on.
 */
#include "base/cg/BoundingBox.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "base/data/Hash.h"

namespace quillo::cg {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(BoundingBoxTest, EmptyBoxBecomesExactOnFirstMergeOrExtend) {
  BoundingBox box;
  // Any finite number is below +infinity and above -infinity, so the first minimum and maximum
  // take over the new coordinates without a special case.
  EXPECT_EQ(box.min, glm::vec3(kInf));
  EXPECT_EQ(box.max, glm::vec3(-kInf));
  EXPECT_TRUE(box.isEmpty());

  const BoundingBox other({-1, 2, 3}, {4, 5, 6});
  box.merge(other);
  EXPECT_EQ(box, other);

  BoundingBox point;
  point.extend({1, 2, 3});
  EXPECT_EQ(point.min, glm::vec3(1, 2, 3));
  EXPECT_EQ(point.max, glm::vec3(1, 2, 3));
  EXPECT_FALSE(point.isEmpty());

  point.reset();
  EXPECT_EQ(point, BoundingBox());
}

TEST(BoundingBoxTest, NamedBoxesAndMeasures) {
  EXPECT_EQ(BoundingBox::unitCube(), BoundingBox(glm::vec3(-0.5f), glm::vec3(0.5f)));
  EXPECT_EQ(BoundingBox::zero(), BoundingBox(glm::vec3(0.0f), glm::vec3(0.0f)));

  const BoundingBox box({-1, 0, 2}, {3, 2, 6});
  EXPECT_EQ(box.getCenter(), glm::vec3(1, 1, 4));
  EXPECT_EQ(box.getHalfExtent(), glm::vec3(2, 1, 2));
  // Half the diagonal: the half extents 2, 1, 2 give sqrt(4 + 1 + 4) = 3, and the full diagonal is
  // 6.
  EXPECT_FLOAT_EQ(box.getRadius(), 3.0f);
  EXPECT_FLOAT_EQ(box.getDiagonalLength(), 6.0f);
  // Measured from the origin, not from the centre. The max corner (3, 2, 6) is the farther one, at
  // sqrt(49) = 7.
  EXPECT_FLOAT_EQ(box.getBoundingRadius(), std::sqrt(9.0f + 4.0f + 36.0f));
  // The distance bound takes the longer corner, here min.
  EXPECT_FLOAT_EQ(BoundingBox({-10, 0, 0}, {1, 1, 1}).getBoundingRadius(), 10.0f);
}

TEST(BoundingBoxTest, FromSphereIgnoresTheSignOfTheRadius) {
  const BoundingBox box = BoundingBox::fromSphere({1, 2, 3}, 2.0f);
  EXPECT_EQ(box, BoundingBox({-1, 0, 1}, {3, 4, 5}));
  // Without taking the absolute value, a radius of -2 would swap min and max and give an inverted
  // box.
  EXPECT_EQ(BoundingBox::fromSphere({1, 2, 3}, -2.0f), box);
}

TEST(BoundingBoxTest, FromPointsTransformsPointsOrDirections) {
  const std::vector<glm::vec3> points = {{0, 0, 0}, {1, 2, 3}, {-1, 0, 1}};
  const glm::mat4 move = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
  // The x values run from -1 to 1, so moving them by 10 gives 9 to 11.
  EXPECT_EQ(BoundingBox::fromPoints(points, move, true), BoundingBox({9, 0, 0}, {11, 2, 3}));
  // Directions ignore the translation.
  EXPECT_EQ(BoundingBox::fromPoints(points, move, false), BoundingBox({-1, 0, 0}, {1, 2, 3}));
  // No points leave the box empty, whatever the matrix is.
  EXPECT_EQ(BoundingBox::fromPoints({}, move, true), BoundingBox());
}

TEST(BoundingBoxTest, NaNCoordinatesNeverBoundFromPointsButAreTakenOverByExtend) {
  // Only x is NaN, but each component of the matrix product adds in a multiple of x, and NaN times
  // zero is still NaN.
  const std::vector<glm::vec3> points = {{kNaN, 1, 1}, {2, 2, 2}};
  const BoundingBox box = BoundingBox::fromPoints(points, glm::mat4(1.0f), true);
  // The matrix product spreads the NaN over the whole point, which is then left out.
  EXPECT_EQ(box, BoundingBox({2, 2, 2}, {2, 2, 2}));

  BoundingBox extended({0, 0, 0}, {1, 1, 1});
  // No matrix is involved here, so the NaN stays in x, while y keeps its range of 0 to 1.
  extended.extend({kNaN, 0.5f, 0.5f});
  // NaN is unequal even to itself, so isnan() is needed instead of an equality check.
  EXPECT_TRUE(std::isnan(extended.min.x));
  EXPECT_TRUE(std::isnan(extended.max.x));
  EXPECT_EQ(extended.min.y, 0.0f);
  EXPECT_EQ(extended.max.y, 1.0f);
}

TEST(BoundingBoxTest, CornerOrders) {
  const BoundingBox box({0, 0, 0}, {2, 4, 6});
  const auto corners = box.getCorners();
  // The index works as three bits: bit 0 picks min x, bit 1 picks min y and bit 2 picks max z.
  // Index 5 is thus (0, 4, 6). The fourth component is 1, so a matrix product treats the corners
  // as positions.
  const glm::vec4 expected[8] = {{2, 4, 0, 1}, {0, 4, 0, 1}, {2, 0, 0, 1}, {0, 0, 0, 1},
                                 {2, 4, 6, 1}, {0, 4, 6, 1}, {2, 0, 6, 1}, {0, 0, 6, 1}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(corners[i], expected[i]) << i;
  }

  const auto list = box.getCornerList();
  // Not the bit order above: four corners go round the min z face, then four round the max z face,
  // starting at (2, 4, 6).
  const glm::vec3 expectedList[8] = {{0, 0, 0}, {0, 4, 0}, {2, 4, 0}, {2, 0, 0},
                                     {2, 4, 6}, {0, 4, 6}, {0, 0, 6}, {2, 0, 6}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(list[i], expectedList[i]) << i;
  }
}

TEST(BoundingBoxTest, TransformedBoxEnclosesTheRotatedCorners) {
  const BoundingBox box({-1, -1, -1}, {1, 1, 1});
  const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), glm::vec3(0, 0, 1));
  const glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0)) * turn;
  const BoundingBox moved = box.transformed(m, true);
  // Turned by 45 degrees about z, the corner (1, 1) lands on an axis at distance sqrt(2). The x
  // range becomes about 3.586 to 6.414 around 5, while z keeps its bound of 1.
  const float r = std::sqrt(2.0f);
  EXPECT_NEAR(moved.min.x, 5 - r, 1e-5f);
  EXPECT_NEAR(moved.max.x, 5 + r, 1e-5f);
  EXPECT_NEAR(moved.min.y, -r, 1e-5f);
  EXPECT_NEAR(moved.max.z, 1.0f, 1e-5f);
  // As directions the corners are turned but not shifted, so the box is centred on 0 again.
  const BoundingBox turned = box.transformed(m, false);
  EXPECT_NEAR(turned.min.x, -r, 1e-5f);
  EXPECT_NEAR(turned.max.x, r, 1e-5f);
}

TEST(BoundingBoxTest, HashFoldsMinThenMax) {
  const BoundingBox box({1, 2, 3}, {4, 5, 6});
  std::uint64_t expected = 0;
  const float values[6] = {1, 2, 3, 4, 5, 6};
  // Twelve bytes are the three floats of one corner. The seed starts at 0 and each corner is
  // folded in by its own call, so the result depends on their order.
  data::hashCombineBytes(expected, values, 12);
  data::hashCombineBytes(expected, values + 3, 12);
  EXPECT_EQ(box.hash(), expected);
  EXPECT_NE(box.hash(), BoundingBox({4, 5, 6}, {1, 2, 3}).hash());
}

}  // namespace
}  // namespace quillo::cg
