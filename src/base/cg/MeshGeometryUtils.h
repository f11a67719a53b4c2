#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace quillo::cg {

class MeshGeometryUtils {
public:
  // Accumulates per-triangle tangents into `tangents` (which holds their starting values, one per
  // vertex) and then orthonormalises them against the normals (w = 1). Triangles with a corner index
  // out of range are skipped with a warning. Normals whose length is off by more than 0.01 are
  // replaced by the face normal of the first valid triangle that uses them.
  static void calculateTangents(std::span<const glm::vec3> positions, std::span<const glm::vec2> texcoords,
                                std::span<glm::vec3> normals, std::size_t vertexCount, std::size_t triangleCount,
                                const std::function<std::size_t(std::size_t)>& cornerIndex,
                                std::span<glm::vec4> tangents);
};

}  // namespace quillo::cg
