#pragma once

#include <memory>

#include "gl/SamplerState.h"

namespace quillo::gl {
class Texture;
}

namespace pryden {

class LtcTables;

// The GPU form of the LTC tables: one 2D array texture of 64 x 64 texels and two layers (0 the
// inverse matrices, 1 magnitude and Fresnel), RGBA32F without mipmaps, and the description of the
// sampler the lighting shaders read it with. GL thread only.
class LtcLookupTexture {
public:
  static constexpr const char* kSamplerName = "LTC_Sampler";

  // A new texture holding both tables exactly; its own parameters already filter linearly and
  // clamp to the edge, for draws that bind no sampler. Null (logged) when GL refuses it.
  [[nodiscard]] static std::unique_ptr<quillo::gl::Texture> upload(const LtcTables& tables);
  // "LTC_Sampler": clamp to edge on S, T and R, nearest minification, linear magnification, no
  // anisotropy, no comparison.
  static quillo::gl::SamplerStateDesc samplerDesc();
};

}  // namespace pryden
