#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace quillo::cg {

// Axis-aligned box of 32-bit floats. The empty box has min = +infinity and max = -infinity per
// component, so the first extend or merge makes it exact.
struct BoundingBox {
  glm::vec3 min;
  glm::vec3 max;

  // The empty box.
  BoundingBox();
  BoundingBox(const glm::vec3& min, const glm::vec3& max);

  static BoundingBox unitCube();  // centred, edge length 1
  static BoundingBox zero();      // the point box at the origin
  // A negative radius gives the same box as its absolute value.
  static BoundingBox fromSphere(const glm::vec3& centre, float radius);
  // Transforms every point by the matrix as (x, y, z, 1) when isPoint is set, else as a direction
  // (w = 0). Not-a-number coordinates never become a bound; no points give the empty box.
  static BoundingBox fromPoints(std::span<const glm::vec3> points, const glm::mat4& matrix, bool isPoint);

  void reset();
  // True for the empty box and for any box with min above max on some axis.
  bool isEmpty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }

  glm::vec3 getCenter() const { return (min + max) * 0.5f; }
  glm::vec3 getHalfExtent() const { return (max - min) * 0.5f; }
  float getRadius() const;
  float getDiagonalLength() const;
  // The larger of length(min) and length(max): a distance bound from the origin.
  float getBoundingRadius() const;

  // centre + sign * half-extent (w = 1), signs (+,+,-), (-,+,-), (+,-,-), (-,-,-), (+,+,+), (-,+,+),
  // (+,-,+), (-,-,+).
  std::array<glm::vec4, 8> getCorners() const;
  // The corners in the order the debug line drawing connects them.
  std::array<glm::vec3, 8> getCornerList() const;

  void merge(const BoundingBox& other);
  // A not-a-number point coordinate is taken over into both bounds.
  void extend(const glm::vec3& point);
  // The box around the eight transformed corners (as points or directions, see fromPoints).
  BoundingBox transformed(const glm::mat4& matrix, bool isPoint) const;

  // Content hash chain from 0: one step over the 12 bytes of min, one over the 12 bytes of max.
  std::uint64_t hash() const;

  bool operator==(const BoundingBox& other) const = default;
};

}  // namespace quillo::cg
