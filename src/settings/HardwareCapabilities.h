#pragma once

#include <array>
#include <cstdint>

namespace pryden {

// Limits of the graphics device: the minimums OpenGL 4.5 guarantees until the renderer's start
// replaces each field with what the device reports for that limit.
struct HardwareCapabilities {
  std::array<std::uint32_t, 3> maxComputeWorkGroupCount{65535, 65535, 65535};
  std::array<std::uint32_t, 3> maxComputeWorkGroupSize{1024, 1024, 64};
  std::int32_t maxComputeWorkGroupInvocations = 1024;
  std::int32_t maxTextureImageUnits = 16;
  std::int32_t maxCombinedTextureImageUnits = 16;
};

}  // namespace pryden
