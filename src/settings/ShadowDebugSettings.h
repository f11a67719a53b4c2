#pragma once

#include <cstdint>

namespace pryden {

struct ShadowDebugSettings {
  std::int32_t debugShadowTexels = 0;  // index into the developer list of shadow texel sizes
  // While set, the frame renders every shadow map and clears the flag.
  bool renderShadowmapsOnce = false;
  bool renderShadowmapsContinuous = false;
  std::int32_t areaShadowSamplesPerAxis = 1;  // 1 to 40
  bool izbConservativeRaster = true;
};

}  // namespace pryden
