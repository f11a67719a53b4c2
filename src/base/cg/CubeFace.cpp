/*
 * Answers name, direction and rotation queries for a cube-map face number from three constant
 * tables. Each query first passes the number through one range check, which also does the logging,
 * and indexes its table only if that succeeds. The tables share one order, left, right, top,
 * bottom, front, back, so a change to the numbering has to be made in all three.
 */
#include "base/cg/CubeFace.h"

#include <array>

#include <glm/gtc/matrix_transform.hpp>

#include "logging/Log.h"

namespace quillo::cg {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// Both -1 and out-of-range numbers give false, but only the latter log a warning: -1 is a
// legitimate "no face", while 6 is a caller's mistake. The operation is the name of the query
// shown in that warning.
bool isFace(std::int32_t face, const char* operation) {
  if (face >= 0 && face < kCubeFaceCount) {
    return true;
  }
  LOG_IF(WARNING, face != kCubeFaceUndefined) << "[CubeFace] " << operation << ": no such cube face: " << face;
  return false;
}

const std::array<std::string, kCubeFaceCount>& names() {
  static const std::array<std::string, kCubeFaceCount> table = {"Left (-X)",   "Right (+X)", "Top (+Y)",
                                                                "Bottom (-Y)", "Front (-Z)", "Back (+Z)"};
  return table;
}

const std::array<glm::vec3, kCubeFaceCount>& directions() {
  static const std::array<glm::vec3, kCubeFaceCount> table = {glm::vec3(-1, 0, 0), glm::vec3(1, 0, 0),
                                                              glm::vec3(0, 1, 0),  glm::vec3(0, -1, 0),
                                                              glm::vec3(0, 0, -1), glm::vec3(0, 0, 1)};
  return table;
}

const std::array<glm::mat4, kCubeFaceCount>& matrices() {
  // Built once, on the first call. As a check of the signs, -90 degrees about y takes (0, 0, 1) to
  // (-1, 0, 0), the left face, and -90 degrees about x takes it to (0, 1, 0), the top face.
  static const std::array<glm::mat4, kCubeFaceCount> table = [] {
    const glm::mat4 identity(1.0f);
    const glm::vec3 yAxis(0, 1, 0);
    const glm::vec3 xAxis(1, 0, 0);
    return std::array<glm::mat4, kCubeFaceCount>{
        glm::rotate(identity, -kHalfPi, yAxis), glm::rotate(identity, kHalfPi, yAxis),
        glm::rotate(identity, -kHalfPi, xAxis), glm::rotate(identity, kHalfPi, xAxis),
        glm::rotate(identity, kPi, yAxis),      identity};
  }();
  return table;
}

}  // namespace

std::string getCubeFaceName(std::int32_t face) {
  if (!isFace(face, "getCubeFaceName")) {
    return "Undefined";
  }
  return names()[face];
}

std::optional<glm::vec3> getCubeFaceDirection(std::int32_t face) {
  if (!isFace(face, "getCubeFaceDirection")) {
    return std::nullopt;
  }
  return directions()[face];
}

std::optional<glm::mat4> getCubeFaceMatrix(std::int32_t face) {
  if (!isFace(face, "getCubeFaceMatrix")) {
    return std::nullopt;
  }
  return matrices()[face];
}

}  // namespace quillo::cg
