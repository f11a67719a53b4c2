#pragma once

#include <cstdint>

namespace pryden {

// How render mode 0 shows a texture of the image cache.
class ImageCacheConfigSettings {
public:
  std::int32_t selectedTexture = 0;  // index into the image cache's texture list
  float brightness = 0.0f;
  float contrast = 0.0f;
  float gamma = 1.0f;
  bool invert = false;
};

}  // namespace pryden
