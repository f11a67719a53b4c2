#pragma once

// Which ambient-occlusion controls the developer window's scene section shows for a mode.

#include <cstdint>

namespace pryden {

struct AmbientOcclusionControls {
  bool hasModeSelection = false;   // the mode names an item of "SSAO-Version" (0 to 3)
  bool hasSsaoControls = false;    // "Kernel-Version", "Noise-Version" (mode 1)
  bool hasGtaoControls = false;    // half resolution, radius limit, steps, peels, layers, filtering (mode 2)
  bool hasFilterPassSlider = false;  // mode 2 while temporal filtering is off
};

AmbientOcclusionControls ambientOcclusionControls(std::int32_t mode, bool isTemporalFiltering);

// "Show SSAO Buffer": the buffer's position in the debug-buffer registry, -1 when it is not there
// (the buffer view then shows no selection).
inline std::int32_t ssaoBufferSelection(std::int32_t registryIndex) { return registryIndex < 0 ? -1 : registryIndex; }

}  // namespace pryden
