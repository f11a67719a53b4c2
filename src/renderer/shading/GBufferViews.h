#pragma once

#include <array>

namespace quillo::gl {
class Texture;
}

namespace pryden {

// The G-buffer textures a shading pass reads for one frame, as the renderer's registrations on
// the "GBuffer" and back-face targets hold them: colour attachments 0 to 7, the depth and the
// back-face depth. A null entry is bound as texture 0 (the shader reads zero). Not owned: the
// registrations keep the textures until the frame releases them.
struct GBufferViews {
  std::array<const quillo::gl::Texture*, 8> color{};
  const quillo::gl::Texture* depth = nullptr;
  const quillo::gl::Texture* backfaceDepth = nullptr;
};

}  // namespace pryden
