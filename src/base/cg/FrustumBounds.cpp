/*
 * Recovers frustum slopes and depths by sending clip-space points back through the inverse
 * projection, which must therefore be invertible.
 */
#include "base/cg/FrustumBounds.h"

#include <glm/matrix.hpp>

namespace quillo::cg {

FrustumBounds FrustumBounds::fromProjection(const glm::mat4& projection) {
  const glm::mat4 inverse = glm::inverse(projection);
  const glm::vec4 right = inverse * glm::vec4(1, 0, 1, 1);
  const glm::vec4 left = inverse * glm::vec4(-1, 0, 1, 1);
  const glm::vec4 top = inverse * glm::vec4(0, 1, 1, 1);
  const glm::vec4 bottom = inverse * glm::vec4(0, -1, 1, 1);
  const glm::vec4 nearPoint = inverse * glm::vec4(0, 0, -1, 1);
  const glm::vec4 farPoint = inverse * glm::vec4(0, 0, 1, 1);

  FrustumBounds bounds;
  // Dividing by -z scales the point to z = -1, where x is the slope; a symmetric 90 degree frustum
  // gives 1 and -1.
  bounds.rightSlope = (right / -right.z).x;
  bounds.leftSlope = (left / -left.z).x;
  bounds.topSlope = (top / -top.z).y;
  bounds.bottomSlope = (bottom / -bottom.z).y;
  // Dividing by -w also flips the sign, turning view-space z = -0.1 into distance 0.1.
  bounds.nearPlane = (nearPoint / -nearPoint.w).z;
  bounds.farPlane = (farPoint / -farPoint.w).z;
  return bounds;
}

}  // namespace quillo::cg
