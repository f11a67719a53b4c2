#pragma once

#include <cstdint>

#include "gl/Info.h"

namespace pryden {

// Which conservative-rasterisation extension the GPU offers, for the viewport renderer's shadow
// maps that draw with it (they switch the extension; nothing here does). The renderer makes one
// at initialisation, on the render thread, and deletes it at clean-up.
class ConservativeRasterSupport {
public:
  static constexpr std::int32_t kNvidia = 1;  // GL_NV_conservative_raster
  static constexpr std::int32_t kIntel = 2;   // GL_INTEL_conservative_rasterization
  static constexpr std::int32_t kNone = 3;

  // Publishes itself as the instance, then detects the mode from the current context.
  ConservativeRasterSupport();
  // Clears the instance when it is this one.
  ~ConservativeRasterSupport();
  ConservativeRasterSupport(const ConservativeRasterSupport&) = delete;
  ConservativeRasterSupport& operator=(const ConservativeRasterSupport&) = delete;

  // The most recently constructed live record; null when none.
  static ConservativeRasterSupport* instance();
  // 1 for NVIDIA with its extension, 2 for Intel with its extension, 3 otherwise.
  static std::int32_t detectMode(quillo::gl::GpuVendor vendor, bool hasNvidiaExtension, bool hasIntelExtension);

  std::int32_t mode = kNone;
};

}  // namespace pryden
