#pragma once

#include <cstdint>
#include <memory>

#include <glm/vec2.hpp>

namespace pryden::shared {

// The image size of a render: pixel size, final output size, view scale factors and overscan.
// Plain value, embedded in the render settings (also named RenderSettings::ViewportSettings).
struct ViewportSettings {
  std::int32_t width = 0;        // pixels
  std::int32_t height = 0;       // pixels
  std::int32_t finalWidth = 0;   // pixels of the final output
  std::int32_t finalHeight = 0;  // pixels of the final output
  float orthoScale = 1.0f;
  float fovScale = 1.0f;
  // Whole percent of the width (x) and height (y).
  glm::ivec2 overscanPercent{0, 0};

  bool operator==(const ViewportSettings&) const = default;
};

// Overscan in pixels and the overscanned image size.
struct OverscannedViewport {
  glm::ivec2 amount{0, 0};
  glm::ivec2 size{0, 0};

  bool operator==(const OverscannedViewport&) const = default;
};

// Each amount is size * percent * 0.01 in single precision, truncated toward zero and rounded up to
// a multiple of 2; the size adds it. Results beyond 32 bits saturate.
OverscannedViewport computeOverscannedViewport(const ViewportSettings& viewport);

}  // namespace pryden::shared
