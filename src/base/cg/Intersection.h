#pragma once

#include <limits>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "base/cg/BoundingBox.h"

namespace quillo::cg {

// A single-sided circular cone, e.g. the light volume of a spot light's shadow camera.
struct Cone {
  static constexpr float kUnbounded = std::numeric_limits<float>::max();

  glm::vec3 vertex{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};  // unit length
  float angle = 0.0f;                      // full opening angle in radians, below pi
  float height = kUnbounded;               // kUnbounded: no far end
};

// Whether box a intersects box b after b has been transformed by m (separating-axis test).
// m may rotate, reflect, translate and scale b along its own axes; a shear makes the test inexact.
// A transform that collapses an axis of b gives true (b cannot be excluded).
bool intersectsOrientedBox(const BoundingBox& a, const BoundingBox& b, const glm::mat4& m);

// intersectsOrientedBox with everything that depends only on b and m worked out once, for testing
// many boxes against one oriented box (an orthographic camera's view volume). Same results.
class OrientedBoxTest {
public:
  // Intersects everything.
  OrientedBoxTest() = default;
  OrientedBoxTest(const BoundingBox& b, const glm::mat4& m);

  bool intersects(const BoundingBox& a) const;

private:
  glm::vec3 m_axes[3]{};          // b's unit axes in a's frame
  glm::vec3 m_absAxes[3]{};
  glm::vec3 m_halfExtent{0.0f};   // b's half-extents, scaled by its axes' lengths
  glm::vec3 m_center{0.0f};       // b's centre in a's frame
  bool m_isCollapsed = true;      // an axis of zero or non-finite length: nothing is excluded
  bool m_hasParallelAxes = false; // the cross-product axes degenerate to the face axes
};

// Whether the box intersects the cone. A finite height rejects only boxes lying wholly beyond it.
bool intersectsCone(const Cone& cone, const BoundingBox& box);

}  // namespace quillo::cg
