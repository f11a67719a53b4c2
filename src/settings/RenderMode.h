#pragma once

#include <cstdint>

namespace pryden {

// What the standalone window shows; the registry keeps it as a 32-bit integer.
enum class RenderMode : std::int32_t {
  TextureCache = 0,           // a texture of the image cache (ImageCacheConfigSettings)
  RenderForward = 1,
  RenderDeferred = 2,         // a debug buffer (RenderDebugSettings::selectedFramebuffer)
  RenderResult = 3,           // the rendered image, the default
  RenderMultiPassExport = 4,  // a multi-pass export (RenderDebugSettings::selectedExport)
};

}  // namespace pryden
