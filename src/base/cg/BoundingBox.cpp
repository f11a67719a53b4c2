/*
 * Builds, grows, measures and transforms axis-aligned boxes. Growth starts from the inverted
 * infinite box, which acts as the neutral element, so no first-point case is needed. The two ways
 * of adding a point differ on NaN: the helper behind fromPoints ignores it, while extend lets it
 * into the bounds. The transform goes through the corner list and extend, and so follows the
 * second rule.
 */
#include "base/cg/BoundingBox.h"

#include <limits>

#include <glm/geometric.hpp>

#include "base/data/Hash.h"

namespace quillo::cg {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Strict comparisons: a NaN coordinate never replaces a bound.
void includeStrict(BoundingBox& box, const glm::vec3& p) {
  // The two tests are independent, not if/else: the first point put into an empty box has to set
  // both bounds.
  for (int k = 0; k < 3; ++k) {
    if (p[k] < box.min[k])
      box.min[k] = p[k];
    if (p[k] > box.max[k])
      box.max[k] = p[k];
  }
}

}  // namespace

BoundingBox::BoundingBox() : min(kInfinity), max(-kInfinity) {}

BoundingBox::BoundingBox(const glm::vec3& min, const glm::vec3& max) : min(min), max(max) {}

BoundingBox BoundingBox::unitCube() {
  return {glm::vec3(-0.5f), glm::vec3(0.5f)};
}

BoundingBox BoundingBox::zero() {
  return {glm::vec3(0.0f), glm::vec3(0.0f)};
}

BoundingBox BoundingBox::fromSphere(const glm::vec3& centre, float radius) {
  const glm::vec3 a = centre - radius;
  const glm::vec3 b = centre + radius;
  // A negative radius swaps a and b, so the component-wise min and max put the bounds back in
  // order.
  return {glm::min(a, b), glm::max(a, b)};
}

BoundingBox BoundingBox::fromPoints(std::span<const glm::vec3> points, const glm::mat4& matrix, bool isPoint) {
  BoundingBox box;
  // With w = 0 the matrix's translation column is multiplied away, leaving rotation and scale
  // only.
  const float w = isPoint ? 1.0f : 0.0f;
  for (const glm::vec3& p : points) {
    includeStrict(box, glm::vec3(matrix * glm::vec4(p, w)));
  }
  return box;
}

void BoundingBox::reset() {
  *this = BoundingBox();
}

float BoundingBox::getRadius() const {
  // Half the diagonal: for min (0, 0, 0) and max (2, 2, 1) the centre is (1, 1, 0.5) and the
  // result 1.5.
  return glm::length(max - getCenter());
}

float BoundingBox::getDiagonalLength() const {
  return glm::length(max - min);
}

float BoundingBox::getBoundingRadius() const {
  const float a = glm::length(min);
  const float b = glm::length(max);
  return a > b ? a : b;
}

std::array<glm::vec4, 8> BoundingBox::getCorners() const {
  const glm::vec3 c = getCenter();
  const glm::vec3 h = getHalfExtent();
  // The index encodes the signs: bit 0 makes x negative, bit 1 makes y negative, bit 2 makes z
  // positive. Index 5 is therefore (-, +, +).
  static constexpr float signs[8][3] = {{1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1},
                                        {1, 1, 1},  {-1, 1, 1},  {1, -1, 1},  {-1, -1, 1}};
  std::array<glm::vec4, 8> corners;
  for (int i = 0; i < 8; ++i) {
    corners[i] = glm::vec4(c + glm::vec3(signs[i][0], signs[i][1], signs[i][2]) * h, 1.0f);
  }
  return corners;
}

std::array<glm::vec3, 8> BoundingBox::getCornerList() const {
  // The first four walk round the min-z face and the last four round the max-z face, so neighbours
  // within each group share an edge. The second walk starts at (max, max), not above the first
  // one's start.
  return {glm::vec3(min.x, min.y, min.z), glm::vec3(min.x, max.y, min.z), glm::vec3(max.x, max.y, min.z),
          glm::vec3(max.x, min.y, min.z), glm::vec3(max.x, max.y, max.z), glm::vec3(min.x, max.y, max.z),
          glm::vec3(min.x, min.y, max.z), glm::vec3(max.x, min.y, max.z)};
}

void BoundingBox::merge(const BoundingBox& other) {
  // Merging an empty box changes nothing, as its infinities lose both comparisons.
  min = glm::min(min, other.min);
  max = glm::max(max, other.max);
}

void BoundingBox::extend(const glm::vec3& point) {
  for (int k = 0; k < 3; ++k) {
    // Written so that a NaN point coordinate fails the comparison and is taken over.
    max[k] = point[k] < max[k] ? max[k] : point[k];
    min[k] = point[k] > min[k] ? min[k] : point[k];
  }
}

// The result encloses the rotated box and can be larger than the original. An empty box has a NaN
// centre, so its corners and the resulting bounds are NaN, which isEmpty still reports as empty.
BoundingBox BoundingBox::transformed(const glm::mat4& matrix, bool isPoint) const {
  BoundingBox box;
  const float w = isPoint ? 1.0f : 0.0f;
  for (const glm::vec4& corner : getCorners()) {
    box.extend(glm::vec3(matrix * glm::vec4(glm::vec3(corner), w)));
  }
  return box;
}

std::uint64_t BoundingBox::hash() const {
  std::uint64_t h = 0;
  data::hashCombineBytes(h, &min, sizeof(min));
  data::hashCombineBytes(h, &max, sizeof(max));
  return h;
}

}  // namespace quillo::cg
