#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gl/GL.h"
#include "renderer/lights/detail/StorageBuffer.h"

namespace pryden {

// The records of the lights one lighting draw lights, copied out of the scene's light buffers into
// two uniform blocks: "DrawLightRecords" (uniform binding 0, one GpuLightData per light of the draw)
// and "DrawCascadeRecords" (binding 1, each light's eight GpuCascadeData one after the other), as
// data/Include/lighting.glsl declares them for the per-light shaders. A uniform block that every
// pixel reads alike is read once per group of pixels by the software rasteriser, where a storage
// buffer is read per pixel. Owned by the direct-light pass; render thread only.
class LightRecordBlocks {
public:
  // As many lights as the shaders' blocks hold (their KALVO_MAX_DRAW_LIGHTS).
  static constexpr std::size_t kMaxLights = 7;
  static constexpr GLuint kLightBinding = 0;
  static constexpr GLuint kCascadeBinding = 1;

  // Copies the records of the lights at these light-buffer indices, in their order, and binds both
  // blocks. Returns how many lights the blocks hold: 0 (nothing copied) when the buffers do not
  // exist, an index lies outside them or there are more than kMaxLights.
  std::size_t bind(GLuint lightBuffer, GLuint cascadeBuffer, std::span<const std::int32_t> bufferIndices);

private:
  detail::StorageBuffer m_lights;
  detail::StorageBuffer m_cascades;
};

}  // namespace pryden
