/*
 * Checks a geometry's vertex, normal, texcoord and index arrays and the tangents derived from
 * them. Copies share their arrays, so a resizer, or the normal repair in updateTangents, must
 * first detach its own copy. A dirty flag stays set until updateTangents has the data it needs.
 * Each tangent starts at (1, 1, 1), adds a direction from each triangle of its vertex, loses the
 * part along the normal and is normalised; the tests work these sums out by hand.
 */
#include "base/cg/Geometry.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace quillo::cg {
namespace {

using Vec3s = Geometry::Vec3Array;
using Vec2s = Geometry::Vec2Array;

void expectNear(const glm::vec4& actual, const glm::vec4& expected, float tolerance = 1e-5f) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
  }
}

// One quad in the xy plane, normals +z, uv = xy: tangents are +x.
Geometry makeQuad() {
  Geometry g;
  g.setVertices(std::make_shared<Vec3s>(Vec3s{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  g.setNormals(std::make_shared<Vec3s>(4, glm::vec3(0, 0, 1)));
  g.setTexcoords(std::make_shared<Vec2s>(Vec2s{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  g.setIndices(std::make_shared<Geometry::IndexArray>(Geometry::IndexArray{0, 1, 2, 0, 2, 3}));
  return g;
}

TEST(GeometryTest, ToStringOfEmptyGeometry) {
  Geometry g;
  g.setId(quillo::data::Identifier{3});
  g.setName("Box");
  EXPECT_EQ(g.toString(),
            "Geometry: 3(Box) [\n\t0 vertices\n\t0 texcoords\n\t0 normals\n\t0 tangents\n\t0 indices\n\t0 "
            "triangles\n]");
}

TEST(GeometryTest, CountsAndEmptyArrays) {
  Geometry g;
  EXPECT_TRUE(g.isEmpty());
  // An empty array is stored as none at all.
  g.setVertices(std::make_shared<Vec3s>());
  EXPECT_EQ(g.getVertices(), nullptr);
  g.resizeVertices(7);
  // Without indices each three vertices form a triangle, 7 / 3 = 2 with one left over. Once there
  // are indices they decide: 9 / 3 = 3.
  EXPECT_EQ(g.getTriangleCount(), 2u);
  g.resizeIndices(9);
  EXPECT_EQ(g.getTriangleCount(), 3u);
  g.setVertices(nullptr);
  // Setting null is ignored; the 7 vertices stay.
  EXPECT_EQ(g.getVertexCount(), 7u);
}

TEST(GeometryTest, CopiesShareArraysAndResizeCopiesOnWrite) {
  Geometry a = makeQuad();
  Geometry b(a);
  EXPECT_EQ(a.getVertices(), b.getVertices());
  // Resizing detaches b from the shared array and keeps the old elements, so a still has 4
  // vertices.
  auto& mine = b.resizeVertices(5);
  mine[4] = glm::vec3(9.0f);
  EXPECT_EQ(a.getVertexCount(), 4u);
  EXPECT_EQ(b.getVertexCount(), 5u);
  EXPECT_NE(a.getVertices(), b.getVertices());
  EXPECT_EQ((*b.getVertices())[1], glm::vec3(1, 0, 0));
}

// The arrays themselves leave what they grow by unset; the resizers still hand out zeros, also
// where shrinking and growing again reuses memory that held other values.
TEST(GeometryTest, ResizersZeroWhatTheyAdd) {
  Geometry g;
  const auto check = [](auto resize, auto value) {
    using Element = decltype(value);
    auto& created = resize(8);
    EXPECT_EQ(std::count(created.begin(), created.end(), Element{}), 8);
    std::fill(created.begin(), created.end(), value);
    // Shrinking to 2 keeps the old value at index 1; growing back to 8 must zero the other 6, not
    // show the earlier fill.
    resize(2);
    auto& grown = resize(8);
    EXPECT_EQ(grown[1], value);
    EXPECT_EQ(std::count(grown.begin() + 2, grown.end(), Element{}), 6);
  };
  check([&](std::size_t n) -> auto& { return g.resizeVertices(n); }, glm::vec3(7.0f));
  check([&](std::size_t n) -> auto& { return g.resizeNormals(n); }, glm::vec3(-1.0f));
  check([&](std::size_t n) -> auto& { return g.resizeTexcoords(n); }, glm::vec2(3.0f));
  check([&](std::size_t n) -> auto& { return g.resizeIndices(n); }, 5u);
}

TEST(GeometryTest, DirtyFlagRules) {
  Geometry g = makeQuad();
  g.updateTangents();
  EXPECT_FALSE(g.areTangentsDirty());
  Geometry fresh;
  fresh.resizeIndices(3);  // creating the index array does not dirty
  Geometry quad = makeQuad();
  quad.updateTangents();
  quad.resizeIndices(6);  // resizing an existing one does
  EXPECT_TRUE(quad.areTangentsDirty());
  Geometry noUvs;
  noUvs.resizeVertices(3);
  noUvs.resizeNormals(3);
  // Without texcoords no tangents are made and the flag stays set, so the work still counts as
  // due.
  noUvs.updateTangents();
  EXPECT_TRUE(noUvs.areTangentsDirty());
  EXPECT_EQ(noUvs.getTangentCount(), 0u);
}

TEST(GeometryTest, TangentsFollowTheUDirection) {
  Geometry g = makeQuad();
  g.updateTangents();
  ASSERT_EQ(g.getTangentCount(), 4u);
  // Each triangle adds (1, 0, 0) to the starting value (1, 1, 1); vertices 0 and 2 are in both.
  const glm::vec4 twice(glm::normalize(glm::vec2(3, 1)), 0, 1);
  // The normal (0, 0, 1) removes z: (2, 1, 1) becomes (2, 1, 0) before normalising, and (3, 1, 1)
  // becomes (3, 1, 0).
  const glm::vec4 once(glm::normalize(glm::vec2(2, 1)), 0, 1);
  const glm::vec4 expected[] = {twice, once, twice, once};
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    expectNear((*g.getTangents())[v], expected[v]);
  }
}

TEST(GeometryTest, UnusedVertexKeepsItsStartingValueOrthonormalised) {
  Geometry g;
  // Without indices, vertices 0 to 5 form two triangles and vertex 6 belongs to none, so its (1,
  // 1, 1) loses z and normalises to (s, s, 0).
  g.setVertices(std::make_shared<Vec3s>(Vec3s{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}}));
  g.setNormals(std::make_shared<Vec3s>(7, glm::vec3(0, 0, 1)));
  g.setTexcoords(std::make_shared<Vec2s>(Vec2s{{0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 0}, {0, 1}, {0, 0}}));
  g.updateTangents();
  const float s = 1.0f / std::sqrt(2.0f);
  expectNear((*g.getTangents())[6], {s, s, 0, 1});
}

TEST(GeometryTest, CoincidentUvsContributeNothing) {
  Geometry g;
  g.setVertices(std::make_shared<Vec3s>(Vec3s{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  g.setNormals(std::make_shared<Vec3s>(3, glm::vec3(0, 0, 1)));
  // All uv edges are zero, so the triangle adds zero even though its determinant is zero too.
  g.setTexcoords(std::make_shared<Vec2s>(3, glm::vec2(0.5f)));
  g.updateTangents();
  const float s = 1.0f / std::sqrt(2.0f);
  expectNear((*g.getTangents())[0], {s, s, 0, 1});
}

TEST(GeometryTest, CollinearUvsDominateThroughTheNudgedDeterminant) {
  Geometry g;
  g.setVertices(std::make_shared<Vec3s>(Vec3s{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  g.setNormals(std::make_shared<Vec3s>(3, glm::vec3(0, 0, 1)));
  // The uv edges (0.5, 0.5) and (1, 1) give a determinant of 0.5 - 0.5 = 0. Unlike with coincident
  // uvs the edge sum is not zero, so the huge factor makes it swamp the starting value.
  g.setTexcoords(std::make_shared<Vec2s>(Vec2s{{0, 0}, {0.5f, 0.5f}, {1, 1}}));
  g.updateTangents();
  // dv2*e1 - dv1*e2 = (1, -0.5, 0), times -1e6: the direction (-1, 0.5) normalised.
  const glm::vec3 expected = glm::normalize(glm::vec3(-1.0f, 0.5f, 0.0f));
  expectNear((*g.getTangents())[0], glm::vec4(expected, 1.0f), 1e-4f);
}

TEST(GeometryTest, ShortNormalsAreRepairedWithoutTouchingSharedArrays) {
  Geometry g = makeQuad();
  (*g.getNormals())[1] = glm::vec3(0, 0, 0.5f);
  // The copy is made after the short normal is written, so both share it until the repair.
  Geometry other(g);
  g.updateTangents();
  EXPECT_EQ((*g.getNormals())[1], glm::vec3(0, 0, 1));
  EXPECT_EQ((*other.getNormals())[1], glm::vec3(0, 0, 0.5f));
}

TEST(GeometryTest, OutOfRangeCornersSkipTheirTriangleWithAWarning) {
  const struct {
    std::size_t vertexCount, normalCount, uvCount;
    const char* message;
  } cases[] = {
      {3, 4, 4, "Index information out of bounds for vertices"},
      {4, 4, 3, "Index information out of bounds for uvs"},
      {4, 3, 4, "Index information out of bounds for normals"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    kalvo::test::LogCapture capture;
    Geometry g;
    g.resizeVertices(c.vertexCount);
    g.resizeNormals(c.normalCount);
    g.resizeTexcoords(c.uvCount);
    // Corner 3 is valid for 4 elements but not for 3, so each case fails in just the one shortened
    // array.
    g.setIndices(std::make_shared<Geometry::IndexArray>(Geometry::IndexArray{0, 1, 3}));
    g.updateTangents();
    EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, c.message)) << capture.text();
  }
}

}  // namespace
}  // namespace quillo::cg
