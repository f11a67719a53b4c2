#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace quillo::cg {

// Cube-map faces 0 to 5 (left -X, right +X, top +Y, bottom -Y, front -Z, back +Z); -1 is no face.
inline constexpr std::int32_t kCubeFaceUndefined = -1;
inline constexpr std::int32_t kCubeFaceCount = 6;

// "Left (-X)" ... "Back (+Z)", "Undefined" for -1. A face outside -1..5 is logged and treated as -1.
std::string getCubeFaceName(std::int32_t face);
// The face's outward direction; none for -1 (and, logged, for a face outside -1..5).
std::optional<glm::vec3> getCubeFaceDirection(std::int32_t face);
// The rotation that turns the back face (+Z) onto the face; none for -1 (and, logged, outside -1..5).
std::optional<glm::mat4> getCubeFaceMatrix(std::int32_t face);

}  // namespace quillo::cg
