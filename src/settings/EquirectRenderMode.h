#pragma once

#include <cstdint>

namespace pryden {

// How equirectangular outputs are rendered; the registry and the output compositions keep the
// numeric value.
enum class EquirectRenderMode : std::int32_t {
  ViaCubeMap = 0,  // "Render Equirect. via Cube-Map"
  ViaSlices = 1,   // per-face slices, the default
};

}  // namespace pryden
