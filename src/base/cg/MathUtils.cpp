/*
 * Stateless numeric helpers: integer rounding, aspect-ratio fitting and a lookup in a table of six
 * cube face rotations.
 */
#include "base/cg/MathUtils.h"

#include <array>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace quillo::cg {

std::int32_t roundUpToMultiple(std::int32_t value, std::int32_t multiple) {
  if (multiple == 0) {
    return value;
  }
  const std::int32_t remainder = value % multiple;
  if (remainder == 0) {
    return value;
  }
  // The remainder is what value has beyond the last multiple: 13 with multiple 8 leaves 5, so 13 +
  // 8 - 5 = 16.
  return value + multiple - remainder;
}

void fitAspectRatio(double containerWidth, double containerHeight, double& itemWidth, double& itemHeight) {
  double scale = 0.0;
  // A container relatively wider than the item is limited by its height: for 200 x 100 around 50 x
  // 50, 2 > 1 picks the scale 100 / 50 = 2 and the item becomes 100 x 100.
  if (containerWidth / containerHeight > itemWidth * (1.0 / itemHeight)) {
    scale = containerHeight * (1.0 / itemHeight);
  } else {
    scale = containerWidth / itemWidth;
  }
  itemWidth *= scale;
  itemHeight *= scale;
}

const glm::mat4& getCubeFaceRotation(std::int32_t face) {
  static const std::array<glm::mat4, 6> rotations = [] {
    const float halfPi = glm::half_pi<float>();
    const glm::mat4 identity(1.0f);
    return std::array<glm::mat4, 6>{
        glm::rotate(identity, halfPi, glm::vec3(0, 0, -1)),
        glm::rotate(identity, halfPi, glm::vec3(0, 0, 1)),
        identity,
        glm::rotate(identity, glm::pi<float>(), glm::vec3(0, 0, 1)),
        glm::rotate(identity, halfPi, glm::vec3(-1, 0, 0)),
        glm::rotate(identity, halfPi, glm::vec3(1, 0, 0)),
    };
  }();
  if (face < 0 || face > 5) {
    return rotations[2];
  }
  return rotations[face];
}

}  // namespace quillo::cg
