#pragma once

#include <cstdint>
#include <memory>

namespace quillo::gl {
class Texture;
}

namespace pryden {

// Read access to the textures of a target that owns them. The textures are shared: a caller may
// keep one after the target replaced or dropped it. Render thread only.
class IRenderResourceView {
public:
  virtual ~IRenderResourceView() = default;

  // Null when the index is not below the number of colour textures.
  virtual std::shared_ptr<quillo::gl::Texture> getColorTexture(std::uint8_t index) const = 0;
  // Null when the target has no depth texture.
  virtual std::shared_ptr<quillo::gl::Texture> getDepthTexture() const = 0;
};

}  // namespace pryden
