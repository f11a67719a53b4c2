#pragma once

#include <cstdint>

namespace pryden {

struct ClusteredShadingSettings {
  std::uint32_t froxelCountX = 32;        // 8 to 256
  std::uint32_t froxelCountY = 32;        // 8 to 256
  std::uint32_t froxelCountZ = 64;        // 32 to 256
  std::uint32_t threadsInWorkGroup = 64;  // 1 to 256
  std::uint32_t maxLightsPerFroxel = 64;  // 1 to 256
  float depthDistributionFactor = 1.2f;
  float attenuationThreshold = 0.001f;
  bool activateClusteredShading = false;  // set from the active scene's render settings
  bool debugFroxels = false;
  bool debugCulledLights = false;
};

}  // namespace pryden
