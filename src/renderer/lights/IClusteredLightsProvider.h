#pragma once

#include <cstdint>

#include "gl/GL.h"

namespace pryden {

// Read-only access to the result of the clustered light culling, for the passes that shade with
// it (direct light, participating media, transparency). Such a pass binds the visible-lights
// buffer on storage binding 2 and the cluster flags on 3 (0 and 1 being the light and cascade
// records), and sets "uLightClusterSize" (the three getClusterSize values), "uMaxLightsPerCluster"
// and, for perspective cameras, "uLightsDepthDistributionFactor". The cluster geometry is in
// data/Include/clusters.glsl. Render thread only.
class IClusteredLightsProvider {
public:
  virtual ~IClusteredLightsProvider() = default;

  // Whether consumers take the clustered path; false before the culling ran with it switched on.
  virtual bool isEnabled() const = 0;
  // Per cluster a list of getMaxLightsPerCluster() int32 light-buffer indices, ended by -1 when
  // shorter; cluster (x, y, z) starts at element ((z * Gy + y) * Gx + x) * getMaxLightsPerCluster()
  // with G the getClusterSize values. 0 before the first culling.
  virtual GLuint getVisibleLightsBuffer() const = 0;
  // One uint32 per cluster in the same order: bits 0 to 3 the light types present in its list
  // (1 << type), bit 4 set when more lights reach the cluster than the list holds, bits 16 to 31
  // the number of entries in the list. 0 before the first culling.
  virtual GLuint getClusterFlagsBuffer() const = 0;
  virtual std::uint32_t getMaxLightsPerCluster() const = 0;
  // Clusters dispatched along axis 0 (x), 1 (y) or 2 (depth); any other axis is 0 (warning).
  virtual std::uint32_t getClusterSize(std::uint32_t axis) const = 0;
  virtual float getDepthDistributionFactor() const = 0;
};

}  // namespace pryden
