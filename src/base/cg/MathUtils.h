#pragma once

#include <cstdint>

#include <glm/mat4x4.hpp>

namespace quillo::cg {

// The value rounded up to the next multiple; unchanged when multiple is 0 or it already is one.
// Uses the remainder of truncating division, so (-3, 2) gives 0.
std::int32_t roundUpToMultiple(std::int32_t value, std::int32_t multiple);

// Scales the item (width, height) to the largest rectangle of its aspect ratio inside the container.
void fitAspectRatio(double containerWidth, double containerHeight, double& itemWidth, double& itemHeight);

// Rotation of cube face 0..5 (face 2 and any other index: identity). Computed once, then kept.
const glm::mat4& getCubeFaceRotation(std::int32_t face);

}  // namespace quillo::cg
