/*
 * Computes the vertices of a quad, a disk, a sphere and a cube. The quad and the cube are written
 * out as plain triangles with repeated corners, while the disk and the sphere push their vertices
 * in a fixed order and join them by indices that depend on that order.
 */
#include "renderer/common/ShapeMesh.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace pryden {

namespace {

constexpr float kPi = 3.14159265358979323846f;

}  // namespace

ShapeMesh generateQuadMesh() {
  ShapeMesh mesh;
  // Both triangles wind counter-clockwise seen from +z, in line with the normals. The texcoords
  // follow the same order: the corner (-1, 1) gets (0, 0).
  mesh.positions = {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  mesh.texcoords = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};
  mesh.normals.assign(6, glm::vec3(0, 0, 1));
  return mesh;
}

ShapeMesh generateDiskMesh(std::uint32_t segments, float radiusX, float radiusY) {
  ShapeMesh mesh;
  mesh.positions.emplace_back(0.0f, 0.0f, 0.0f);
  mesh.texcoords.emplace_back(0.5f, 0.5f);
  // With 48 segments the rim gets 49 vertices, from 7.5 to 367.5 degrees, so the last lies where
  // the first does.
  for (std::uint32_t i = 1; i <= segments + 1; ++i) {
    const float angle = 2.0f * kPi / static_cast<float>(segments) * static_cast<float>(i);
    const glm::vec2 rim(std::cos(angle), std::sin(angle));
    const float length = glm::length(rim);
    mesh.positions.emplace_back(rim.x * radiusX, rim.y * radiusY, 0.0f);
    // The radii play no part here, so an ellipse shows the same round cut of the texture as a
    // circle. The rim point (0, 1) gets (0.5, 0).
    mesh.texcoords.emplace_back(0.5f + 0.5f * rim.x / length, 0.5f - 0.5f * rim.y / length);
  }
  // Thanks to the repeated rim vertex no index has to wrap: with 48 segments the first triangle is
  // 0, 1, 2 and the last 0, 48, 49.
  for (std::uint32_t i = 2; i <= segments + 1; ++i) {
    mesh.indices.insert(mesh.indices.end(), {0u, i - 1, i});
  }
  mesh.normals.assign(mesh.positions.size(), glm::vec3(0, 0, -1));
  return mesh;
}

ShapeMesh generateSphereMesh(std::uint32_t rings, std::uint32_t sectors) {
  ShapeMesh mesh;
  for (std::uint32_t r = 0; r <= rings; ++r) {
    const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
    // Includes the end value, so each ring ends on the position it began with, but with u at 0
    // instead of 1. Sharing one vertex there would run the whole texture backwards across the last
    // sector.
    for (std::uint32_t s = 0; s <= sectors; ++s) {
      const float theta = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(sectors);
      const glm::vec3 position(std::cos(theta) * std::sin(phi), std::cos(phi), std::sin(theta) * std::sin(phi));
      mesh.positions.push_back(position);
      mesh.texcoords.emplace_back(1.0f - static_cast<float>(s) / static_cast<float>(sectors),
                                  1.0f - static_cast<float>(r) / static_cast<float>(rings));
      mesh.normals.push_back(-position);
    }
  }
  const std::uint32_t stride = sectors + 1;
  for (std::uint32_t r = 0; r < rings; ++r) {
    for (std::uint32_t s = 0; s < sectors; ++s) {
      // k2 lies on the next ring, straight below k1. With 36 sectors, r = 1 and s = 2 give k1 = 39
      // and k2 = 76, so the triangles are 39, 76, 40 and 76, 77, 40.
      const std::uint32_t k1 = r * stride + s;
      const std::uint32_t k2 = k1 + stride;
      mesh.indices.insert(mesh.indices.end(), {k1, k2, k1 + 1, k2, k2 + 1, k1 + 1});
    }
  }
  return mesh;
}

// Every triangle winds counter-clockwise as seen from inside the cube. The first has the edges (0,
// -2, 0) and (2, 0, 0), whose cross product (0, 0, 4) points from the -Z face to the centre. With
// GL's default front face, culling back faces keeps the inside visible.
std::vector<glm::vec3> generateCubePositions() {
  return {
      // -Z
      {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
      // -X
      {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1},
      // +X
      {1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {1, -1, -1},
      // +Z
      {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1},
      // +Y
      {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, 1, -1},
      // -Y
      {-1, -1, -1}, {-1, -1, 1}, {1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1},
  };
}

}  // namespace pryden
