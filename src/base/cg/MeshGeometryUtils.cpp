/*
 * Derives per-vertex tangents from the positions and texture coordinates of indexed triangles. A
 * first pass over the triangles checks the corner indices, repairs normals and adds an
 * unnormalised tangent to each corner's vertex, so shared vertices collect a sum. A second pass
 * over the vertices turns the sums into unit vectors. It reads the normals repaired by the first
 * pass, so it has to run after the last triangle.
 */
#include "base/cg/MeshGeometryUtils.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "logging/Log.h"

namespace quillo::cg {

namespace {

// Quarter turn counter-clockwise: (1, 0) becomes (0, 1).
glm::vec2 rot(const glm::vec2& v) {
  return {-v.y, v.x};
}

bool isOffUnit(const glm::vec3& n) {
  const double length = std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y +
                                  static_cast<double>(n.z) * n.z);
  return std::abs(length - 1.0) > 0.01;
}

}  // namespace

void MeshGeometryUtils::calculateTangents(std::span<const glm::vec3> positions,
                                          std::span<const glm::vec2> texcoords, std::span<glm::vec3> normals,
                                          std::size_t vertexCount, std::size_t triangleCount,
                                          const std::function<std::size_t(std::size_t)>& cornerIndex,
                                          std::span<glm::vec4> tangents) {
  for (std::size_t t = 0; t < triangleCount; ++t) {
    const std::size_t i[3] = {cornerIndex(3 * t), cornerIndex(3 * t + 1), cornerIndex(3 * t + 2)};
    const auto anyAtLeast = [&](std::size_t limit) { return i[0] >= limit || i[1] >= limit || i[2] >= limit; };
    // The tangent array is as long as the vertex count; a corner past it is out of range too.
    if (anyAtLeast(positions.size()) || anyAtLeast(tangents.size())) {
      LOG(WARNING) << "Index information out of bounds for vertices";
      continue;
    }
    if (anyAtLeast(texcoords.size())) {
      LOG(WARNING) << "Index information out of bounds for uvs";
      continue;
    }
    if (anyAtLeast(normals.size())) {
      LOG(WARNING) << "Index information out of bounds for normals";
      continue;
    }
    const glm::vec3& p0 = positions[i[0]];
    const glm::vec3& p1 = positions[i[1]];
    const glm::vec3& p2 = positions[i[2]];
    if (isOffUnit(normals[i[0]]) || isOffUnit(normals[i[1]]) || isOffUnit(normals[i[2]])) {
      const glm::vec3 face = glm::normalize(glm::cross(p1 - p0, p2 - p0));
      for (std::size_t k : i) {
        if (isOffUnit(normals[k])) {
          normals[k] = face;
        }
      }
    }
    const glm::vec3 e1 = p1 - p0;
    const glm::vec3 e2 = p2 - p0;
    glm::vec2 uv0 = texcoords[i[0]];
    glm::vec2 uv1 = texcoords[i[1]];
    glm::vec2 uv2 = texcoords[i[2]];
    // Two equal texture coordinates would give a zero determinant, so one is moved to the end of
    // the remaining edge turned by 90 degrees. With uv0 = uv2 = (0, 0) and uv1 = (1, 0), uv0
    // becomes (1, -1) and det is 1.
    if (uv0 == uv2 && uv0 != uv1) {
      uv0 = uv1 + rot(uv2 - uv1);
    }
    if (uv0 == uv1 && uv0 != uv2) {
      uv1 = uv0 + rot(uv2 - uv0);
    }
    if (uv1 == uv2 && uv2 != uv0) {
      uv2 = uv0 + rot(uv2 - uv0);
    }
    const float du1 = uv1.x - uv0.x;
    const float dv1 = uv1.y - uv0.y;
    const float du2 = uv2.x - uv0.x;
    const float dv2 = uv2.y - uv0.y;
    float det = du1 * dv2 - du2 * dv1;
    float r = 1.0f / det;
    // Three equal coordinates pass the repairs above and leave det at 0. The tiny replacement
    // keeps r finite; dv1 and dv2 are 0 then, so the triangle adds a zero tangent.
    if (std::isinf(r) || std::isnan(r)) {
      det += r >= 0.0f ? -0.000001f : 0.000001f;
      r = 1.0f / det;
    }
    // Solves e1 = du1 * T + dv1 * B and e2 = du2 * T + dv2 * B for T. Its length is kept, so a
    // triangle with more surface length per unit of u weighs more in the sum.
    const glm::vec3 tangent = (dv2 * e1 - dv1 * e2) * r;
    for (std::size_t k : i) {
      tangents[k] += glm::vec4(tangent, 0.0f);
    }
  }
  for (std::size_t v = 0; v < vertexCount && v < tangents.size() && v < normals.size(); ++v) {
    const glm::vec3 t(tangents[v]);
    const glm::vec3& n = normals[v];
    // Subtracting the part along the normal leaves a vector in the surface plane.
    tangents[v] = glm::vec4(glm::normalize(t - n * glm::dot(n, t)), 1.0f);
  }
}

}  // namespace quillo::cg
