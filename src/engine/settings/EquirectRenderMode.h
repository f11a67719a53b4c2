#pragma once

#include <cstdint>

namespace pryden {

// How equirectangular outputs are rendered.
enum class EquirectRenderMode : std::int32_t {
  Direct = 0,
  ViaCubeMap = 1,  // "Render Equirect. via Cube-Map", the default
};

}  // namespace pryden
