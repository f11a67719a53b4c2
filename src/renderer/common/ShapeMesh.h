#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace pryden {

// Unit shapes on the CPU, before upload: what the scene drawables and tests share.
struct ShapeMesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> texcoords;
  std::vector<glm::vec3> normals;
  std::vector<std::uint32_t> indices;  // empty: drawn as a plain triangle list
};

// Two triangles spanning (-1, -1) to (1, 1) at z = 0, facing +z, v running downwards.
ShapeMesh generateQuadMesh();
// A fan of `segments` triangles around the centre (vertex 0); the rim repeats its first vertex.
// Normals face -z.
ShapeMesh generateDiskMesh(std::uint32_t segments, float radiusX, float radiusY);
// Unit sphere, y up, stored ring by ring from the top; normals point inwards.
ShapeMesh generateSphereMesh(std::uint32_t rings, std::uint32_t sectors);
// 36 positions of the cube from -1 to 1, faces -Z, -X, +X, +Z, +Y, -Y.
std::vector<glm::vec3> generateCubePositions();

}  // namespace pryden
