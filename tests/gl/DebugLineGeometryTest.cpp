/*
 * Checks the points and indices DebugLineGeometry builds for debug shapes, using plain values and
 * no GL context. Line lists are read in pairs, so point 2 * i starts segment i, while strips chain
 * their points and hold one more than their segments. Several tests also pin the order of the
 * points, not only their positions. Table-driven cases name themselves through SCOPED_TRACE, and
 * expectNear and expectBoxEdges are the shared comparisons.
 */
#include "gl/DebugLineGeometry.h"

#include <cmath>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/cg/BoundingBox.h"
#include "base/cg/Camera.h"

namespace quillo::gl {
namespace {

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Each segment of a GL_LINES list must join two corners that differ on exactly one axis, and the
// segments must be distinct: then 12 of them are the edges of the box.
void expectBoxEdges(const std::vector<glm::vec3>& points, const glm::vec3& min, const glm::vec3& max) {
  // 24 points make 12 segments, and the check keeps points[i + 1] in range below. A failed ASSERT
  // returns from this helper only; the calling test carries on.
  ASSERT_EQ(points.size(), 24u);
  std::set<std::pair<int, int>> edges;
  // Numbers a corner by one bit per axis, set where the point lies at the maximum. For the box
  // (-1, 0, 2) to (1, 3, 4) the corner (1, 0, 4) gives 1 + 4 = 5.
  const auto cornerIndex = [&](const glm::vec3& p) {
    int index = 0;
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_TRUE(std::abs(p[axis] - min[axis]) < 1e-5f || std::abs(p[axis] - max[axis]) < 1e-5f);
      index |= std::abs(p[axis] - max[axis]) < 1e-5f ? (1 << axis) : 0;
    }
    return index;
  };
  for (std::size_t i = 0; i < points.size(); i += 2) {
    const int a = cornerIndex(points[i]);
    const int b = cornerIndex(points[i + 1]);
    const int differing = a ^ b;
    EXPECT_TRUE(differing == 1 || differing == 2 || differing == 4) << a << "-" << b;
    // The smaller index goes first, so an edge drawn a second time in the opposite direction is
    // not counted as a new one.
    edges.insert({std::min(a, b), std::max(a, b)});
  }
  EXPECT_EQ(edges.size(), 12u);
}

TEST(DebugLineGeometryTest, BoxesHaveTheirTwelveEdges) {
  const cg::BoundingBox box(glm::vec3(-1, 0, 2), glm::vec3(1, 3, 4));
  expectBoxEdges(DebugLineGeometry::boundingBoxLines(box), box.min, box.max);
  // A pure translation keeps the box aligned to the axes, which expectBoxEdges needs as it
  // compares against a minimum and a maximum.
  const glm::mat4 shift = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
  expectBoxEdges(DebugLineGeometry::boxLines(box, shift), box.min + glm::vec3(10, 0, 0),
                 box.max + glm::vec3(10, 0, 0));
}

TEST(DebugLineGeometryTest, CrossThroughCentre) {
  // The size is the reach to each side of the centre: x runs from 1 - 0.5 to 1 + 0.5. The pairs
  // follow in the order x, y, z, so point 3 is the upper end in y and point 4 the lower end in z.
  const auto points = DebugLineGeometry::crossLines(glm::vec3(1, 2, 3), 0.5f);
  ASSERT_EQ(points.size(), 6u);
  expectNear(points[0], {0.5f, 2, 3});
  expectNear(points[1], {1.5f, 2, 3});
  expectNear(points[3], {1, 2.5f, 3});
  expectNear(points[4], {1, 2, 2.5f});
}

TEST(DebugLineGeometryTest, ArcStepsByTheAbsoluteDifference) {
  const struct {
    const char* label;
    float start, end;
    int segments;
    // The end angle is start + |end - start|: from 0.5 to -0.5 that is 0.5 + 1 = 1.5, not -0.5.
    float lastAngle;
  } cases[] = {{"upwards", 0.0f, 1.0f, 4, 1.0f}, {"reversed runs upwards too", 0.5f, -0.5f, 2, 1.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto points = DebugLineGeometry::arcStrip(glm::mat4(1.0f), 2.0f, c.start, c.end, c.segments);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(c.segments + 1));
    expectNear(points.front(), {2 * std::cos(c.start), 2 * std::sin(c.start), 0});
    expectNear(points.back(), {2 * std::cos(c.lastAngle), 2 * std::sin(c.lastAngle), 0});
  }
  // Zero segments give no points at all, not a lone start point.
  EXPECT_TRUE(DebugLineGeometry::arcStrip(glm::mat4(1.0f), 1.0f, 0.0f, 1.0f, 0).empty());
}

TEST(DebugLineGeometryTest, CircleIsClosedAndReportsSegmentStarts) {
  std::vector<int> indices;
  std::vector<glm::vec3> starts;
  const glm::mat4 shift = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));
  // Four segments are quarter turns, so the first one ends at (0, 1) in the shifted plane. The
  // callback gets each segment's start once, without the closing point.
  const auto points = DebugLineGeometry::circleLines(shift, 1.0f, 4, [&](int index, const glm::vec3& point) {
    indices.push_back(index);
    starts.push_back(point);
  });
  ASSERT_EQ(points.size(), 8u);
  expectNear(points.front(), {1, 0, 5});
  expectNear(points[1], {0, 1, 5});
  expectNear(points.back(), {1, 0, 5});
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3}));
  for (std::size_t i = 0; i < starts.size(); ++i) {
    expectNear(starts[i], points[2 * i]);
  }
}

TEST(DebugLineGeometryTest, SpotConeApexLines) {
  const struct {
    // Apex lines are spread evenly over the circle: 32 segments / 4 lines is every 8th point.
    // Asking for 9 lines on 4 points gives one per point, and 0 gives none.
    int segments, lines;
    std::vector<int> targets;  // circle points that get an apex line
  } cases[] = {{32, 4, {0, 8, 16, 24}}, {4, 9, {0, 1, 2, 3}}, {8, 0, {}}};
  const glm::mat4 light = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const auto cone = DebugLineGeometry::spotCone(light, 1.0f, 10.0f, c.segments, c.lines);
    // The angle 1.0 is the full opening, so the rim is built with half of it. At 10 * cos(0.5)
    // down the -z axis with radius 10 * sin(0.5), the rim is exactly 10 from the apex.
    const auto circle = DebugLineGeometry::circleLines(
        glm::translate(light, glm::vec3(0, 0, -10.0f * std::cos(0.5f))), 10.0f * std::sin(0.5f), c.segments);
    ASSERT_EQ(cone.lines.size(), circle.size() + 2 * c.targets.size());
    // The circle's segments come first, then one pair per apex line, from the apex to the start of
    // the target's segment.
    for (std::size_t i = 0; i < c.targets.size(); ++i) {
      expectNear(cone.lines[circle.size() + 2 * i], {1, 2, 3});
      expectNear(cone.lines[circle.size() + 2 * i + 1], circle[2 * static_cast<std::size_t>(c.targets[i])]);
    }
    ASSERT_EQ(cone.firstCap.size(), static_cast<std::size_t>(c.segments / 2 + 1));
    // The caps are arcs of the range around the apex, through the cone's axis.
    for (const glm::vec3& p : cone.firstCap) {
      EXPECT_NEAR(glm::length(p - glm::vec3(1, 2, 3)), 10.0f, 1e-4f);
      EXPECT_NEAR(p.x, 1.0f, 1e-4f);  // plane of the axis and y
    }
    for (const glm::vec3& p : cone.secondCap) {
      EXPECT_NEAR(p.y, 2.0f, 1e-4f);  // plane of the axis and x
    }
    // The segment counts used here give caps of 17, 3 and 5 points, so the middle one lies on the
    // axis, at the full range below the apex.
    expectNear(cone.firstCap[cone.firstCap.size() / 2], {1, 2, 3 - 10.0f}, 1e-4f);
  }
}

TEST(DebugLineGeometryTest, ArrowSquareIsPerpendicularWithSideSix) {
  const struct {
    const char* label;
    glm::vec3 end;
  } cases[] = {{"along x", {5, 0, 0}}, {"straight up", {0, 5, 0}}, {"oblique", {1, 2, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto arrow = DebugLineGeometry::arrow(glm::vec3(0), c.end);
    ASSERT_EQ(arrow.shaft.size(), 2u);
    ASSERT_EQ(arrow.square.size(), 8u);
    const glm::vec3 d = glm::normalize(c.end);
    for (std::size_t i = 0; i < 8; i += 2) {
      EXPECT_NEAR(glm::length(arrow.square[i + 1] - arrow.square[i]), 6.0f, 1e-4f);
      // The arrow starts at the origin, so a zero dot product puts the corner in the plane through
      // its start, perpendicular to its direction.
      EXPECT_NEAR(glm::dot(arrow.square[i], d), 0.0f, 1e-4f);
      // The modulo compares the last segment's end with the first one's start, which closes the
      // square.
      expectNear(arrow.square[i + 1], arrow.square[(i + 2) % 8]);
    }
  }
  // An arrow of no length has no direction to set a square against, so the square stays empty.
  EXPECT_TRUE(DebugLineGeometry::arrow(glm::vec3(1), glm::vec3(1)).square.empty());
  const glm::mat4 shift = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 7));
  expectNear(DebugLineGeometry::arrow(glm::vec3(0), glm::vec3(1, 0, 0), &shift).shaft[1], {1, 0, 7});
}

TEST(DebugLineGeometryTest, CameraFrustumOrder) {
  cg::Camera camera;
  camera.applyPerspective(1.0f, 1.5f, 0.5f, 20.0f);
  const auto points = DebugLineGeometry::cameraFrustumLines(camera, {5.0f, 10.0f});
  // The first 8 points are the lines from the camera to the far corners, the next 8 the near
  // outline. The two extra distances add 8 each at the end, so the slice at 10 starts at 24 + 8 =
  // 32.
  ASSERT_EQ(points.size(), 8u + 8u + 8u + 16u);
  const auto far = camera.getFarPlaneCorners();
  const auto nearCorners = camera.getNearPlaneCorners();
  expectNear(points[0], camera.getPosition());
  expectNear(points[1], far[0]);
  // The third line goes to corner 3 and the fourth to corner 2, so the order differs from the
  // corners' own numbering.
  expectNear(points[5], far[3]);
  expectNear(points[7], far[2]);
  expectNear(points[8], nearCorners[0]);
  expectNear(points[11], nearCorners[3]);
  expectNear(points[32], camera.getFrustumCorners(10.0f)[0]);
}

TEST(DebugLineGeometryTest, QuadOutlineIsClosed) {
  // The two vectors are half extents from the centre: corner 0 is up minus right, corner 2 its
  // opposite.
  const auto corners = DebugLineGeometry::quadCorners(glm::vec3(0), glm::vec3(0, 1, 0), glm::vec3(2, 0, 0));
  expectNear(corners[0], {-2, 1, 0});
  expectNear(corners[2], {2, -1, 0});
  // The outline is a line list whose last pair returns to corner 0; the filled form is two
  // triangles sharing the diagonal 0-2.
  EXPECT_EQ(DebugLineGeometry::quadIndices(false), (std::vector<std::uint32_t>{0, 1, 1, 2, 2, 3, 3, 0}));
  EXPECT_EQ(DebugLineGeometry::quadIndices(true), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(DebugLineGeometryTest, SphereStripLiesOnTheSphere) {
  std::vector<glm::vec3> points;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> texcoords;
  DebugLineGeometry::generateSphereStrip(glm::vec3(1, 1, 1), 2.0f, 8, points, &texcoords, &normals);
  // 8 subdivisions give 4 bands of 9 columns with two points each, 72 in all; the ninth column
  // closes the ring.
  ASSERT_EQ(points.size(), 4u * 9u * 2u);
  EXPECT_EQ(normals.size(), points.size());
  EXPECT_EQ(texcoords.size(), points.size());
  for (const glm::vec3& p : points) {
    EXPECT_NEAR(glm::length(p - glm::vec3(1)), 2.0f, 1e-5f);
  }
  expectNear(points[0], {1, -1, 1});  // the south pole starts the first band
  expectNear(points.back(), {1, 3, 1});
}

TEST(DebugLineGeometryTest, GridLattice) {
  const struct {
    const char* label;
    glm::ivec3 resolution;
    // A grid has (x + 1)(y + 1)(z + 1) points. For 2 x 1 x 1 that is 3 * 2 * 2 = 12, with 8
    // segments along x and 6 along each of y and z, 20 in all.
    std::size_t points, segments;
  } cases[] = {
      {"one cell is the box", {1, 1, 1}, 8, 12},
      {"two by one by one", {2, 1, 1}, 12, 20},
      {"flat", {2, 2, 0}, 9, 12},
      {"negative counts as flat", {1, -3, 0}, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<glm::vec3> points;
    std::vector<std::uint32_t> indices;
    DebugLineGeometry::buildGrid(glm::vec3(2, 4, 6), c.resolution, glm::mat4(1.0f), points, indices);
    EXPECT_EQ(points.size(), c.points);
    EXPECT_EQ(indices.size(), 2 * c.segments);
    for (std::uint32_t index : indices) {
      EXPECT_LT(index, points.size());
    }
    // A flat axis has zero cells, so dividing by its cell count would give NaN positions.
    for (const glm::vec3& p : points) {
      EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    }
  }
  std::vector<glm::vec3> points;
  std::vector<std::uint32_t> indices;
  DebugLineGeometry::buildGrid(glm::vec3(2, 4, 6), {1, 1, 1}, glm::mat4(1.0f), points, indices);
  // Expands the indices into a plain line list for the edge check. The grid is centred on the
  // origin, so the size (2, 4, 6) spans -1 to 1, -2 to 2 and -3 to 3.
  expectBoxEdges([&] {
    std::vector<glm::vec3> lines;
    for (std::uint32_t index : indices) {
      lines.push_back(points[index]);
    }
    return lines;
  }(), {-1, -2, -3}, {1, 2, 3});
}

}  // namespace
}  // namespace quillo::gl
