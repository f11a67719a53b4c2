/*
 * Checks the vertex data made by the shape generators entirely on the CPU: counts, corner
 * positions, texture coordinates, normals and index order. The quad and the cube are plain
 * triangle lists, while the disk and the sphere share vertices through indices.
 */
#include "renderer/common/ShapeMesh.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

namespace pryden {
namespace {

TEST(ShapeMeshTest, QuadIsTwoTrianglesFacingPlusZ) {
  const ShapeMesh quad = generateQuadMesh();
  ASSERT_EQ(quad.positions.size(), 6u);
  EXPECT_TRUE(quad.indices.empty());
  EXPECT_EQ(quad.positions[1], glm::vec3(-1, -1, 0));
  // The v coordinate runs downwards: the bottom left corner gets (0, 1) and the top right one gets
  // (1, 0).
  EXPECT_EQ(quad.texcoords[1], glm::vec2(0, 1));
  EXPECT_EQ(quad.positions[4], glm::vec3(1, 1, 0));
  EXPECT_EQ(quad.texcoords[4], glm::vec2(1, 0));
  for (const glm::vec3& n : quad.normals) {
    EXPECT_EQ(n, glm::vec3(0, 0, 1));
  }
}

TEST(ShapeMeshTest, DiskFanAroundItsCentre) {
  const ShapeMesh disk = generateDiskMesh(48, 1.0f, 1.0f);
  // 48 segments need the centre and 49 rim vertices, 50 in all, and 48 triangles of three indices,
  // 144.
  ASSERT_EQ(disk.positions.size(), 50u);
  ASSERT_EQ(disk.indices.size(), 144u);
  EXPECT_EQ(disk.positions[0], glm::vec3(0, 0, 0));
  EXPECT_EQ(disk.texcoords[0], glm::vec2(0.5f, 0.5f));
  // Vertex i sits at angle 2 pi i / 48; the last rim vertex repeats the first.
  const float a = 2.0f * 3.14159265f / 48.0f;
  EXPECT_NEAR(disk.positions[1].x, std::cos(a), 1e-6f);
  EXPECT_NEAR(disk.positions[1].y, std::sin(a), 1e-6f);
  EXPECT_NEAR(disk.texcoords[1].y, 0.5f - 0.5f * std::sin(a), 1e-6f);
  EXPECT_NEAR(disk.positions[49].x, disk.positions[1].x, 1e-5f);
  EXPECT_NEAR(disk.positions[49].y, disk.positions[1].y, 1e-5f);
  EXPECT_EQ((std::vector<std::uint32_t>(disk.indices.begin(), disk.indices.begin() + 6)),
            (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  // Triangle i is (0, i, i + 1), so the last is (0, 48, 49) and closes the fan on the repeated rim
  // vertex.
  EXPECT_EQ(disk.indices.back(), 49u);
  for (const glm::vec3& n : disk.normals) {
    EXPECT_EQ(n, glm::vec3(0, 0, -1));
  }
  // With four segments, vertex 1 is at 90 degrees and vertex 4 at 360, where each radius shows
  // alone. Texture coordinates ignore the radii: v at the top is 0.5 - 0.5 = 0.
  const ShapeMesh ellipse = generateDiskMesh(4, 2.0f, 0.5f);
  EXPECT_NEAR(ellipse.positions[4].x, 2.0f, 1e-6f);
  EXPECT_NEAR(ellipse.positions[1].y, 0.5f, 1e-6f);
  EXPECT_NEAR(ellipse.texcoords[1].y, 0.0f, 1e-6f);
}

TEST(ShapeMeshTest, SphereRingsFromTheTopWithInwardNormals) {
  const ShapeMesh sphere = generateSphereMesh(36, 36);
  // 36 by 36 segments need 37 * 37 = 1369 vertices, as the seam is stored twice, and 36 * 36 * 6 =
  // 7776 indices.
  ASSERT_EQ(sphere.positions.size(), 1369u);
  ASSERT_EQ(sphere.indices.size(), 7776u);
  EXPECT_EQ(*std::max_element(sphere.indices.begin(), sphere.indices.end()), 1368u);
  EXPECT_NEAR(sphere.positions[0].y, 1.0f, 1e-6f);
  EXPECT_NEAR(sphere.positions[1368].y, -1.0f, 1e-6f);
  EXPECT_EQ(sphere.texcoords[0], glm::vec2(1.0f, 1.0f));
  // One ring is 37 vertices, so 37 lies a ring below 0. The cell 0, 1, 37, 38 is split along the
  // edge from 37 to 1.
  EXPECT_EQ((std::vector<std::uint32_t>(sphere.indices.begin(), sphere.indices.begin() + 6)),
            (std::vector<std::uint32_t>{0, 37, 1, 37, 38, 1}));
  for (std::size_t i = 0; i < sphere.positions.size(); ++i) {
    EXPECT_NEAR(glm::length(sphere.positions[i]), 1.0f, 1e-5f);
    // On a unit sphere the negated position is already the unit normal pointing inwards.
    EXPECT_EQ(sphere.normals[i], -sphere.positions[i]);
  }
}

TEST(ShapeMeshTest, CubeHasTwelveTrianglesOnItsSixFaces) {
  const std::vector<glm::vec3> cube = generateCubePositions();
  ASSERT_EQ(cube.size(), 36u);
  // Face order -Z, -X, +X, +Z, +Y, -Y: every vertex of face f lies on that face's plane.
  const glm::vec4 planes[6] = {{0, 0, 1, -1}, {1, 0, 0, -1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 0, -1}};
  for (int face = 0; face < 6; ++face) {
    for (int v = 0; v < 6; ++v) {
      const glm::vec3 p = cube[face * 6 + v];
      // A plane's xyz picks the axis and w is the coordinate on it: {1, 0, 0, -1} means x = -1 for
      // vertices 6 to 11.
      EXPECT_FLOAT_EQ(glm::dot(glm::vec3(planes[face]), p), planes[face].w) << face << " " << v;
    }
  }
  EXPECT_EQ(cube[0], glm::vec3(-1, 1, -1));
  EXPECT_EQ(cube[35], glm::vec3(1, -1, 1));
}

}  // namespace
}  // namespace pryden
