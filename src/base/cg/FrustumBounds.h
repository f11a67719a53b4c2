#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace quillo::cg {

// A view frustum as slopes of its sides at unit distance and its depth range, in view space
// (looking down -z), for the cascaded-shadow split code.
struct FrustumBounds {
  glm::vec3 origin{0.0f};
  glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};  // identity (w first in glm's constructor)
  float rightSlope = 0.0f;
  float leftSlope = 0.0f;
  float topSlope = 0.0f;
  float bottomSlope = 0.0f;
  float nearPlane = 0.0f;
  float farPlane = 0.0f;

  // Bounds of the frustum of a standard-depth projection matrix, at the origin, unrotated.
  static FrustumBounds fromProjection(const glm::mat4& projection);
};

}  // namespace quillo::cg
