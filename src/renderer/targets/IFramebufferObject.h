#pragma once

#include <vector>

#include "gl/TextureFormat.h"

namespace pryden {

// Set-up of a render target, whether it owns its textures (FramebufferObject) or borrows them from
// the pool while it is drawn into (BufferedRenderTarget). Every operation runs on the render thread
// and answers whether the framebuffer is usable afterwards; the reasons for a false are logged.
class IFramebufferObject {
public:
  virtual ~IFramebufferObject() = default;

  // One 2D colour attachment per format, in list order. An empty list is refused.
  [[nodiscard]] virtual bool initializeColorBuffer(int width, int height,
                                                   const std::vector<quillo::gl::TextureFormat>& formats) = 0;
  // `count` colour attachments of one format. A count below 1 is refused.
  [[nodiscard]] virtual bool initializeColorBuffer(int width, int height, const quillo::gl::TextureFormat& format,
                                                   int count) = 0;
  // The previous with a count of 1.
  [[nodiscard]] virtual bool initializeSingleColorBuffer(int width, int height,
                                                         const quillo::gl::TextureFormat& format) = 0;
  // A depth attachment of the target's size; nothing new when one exists already.
  [[nodiscard]] virtual bool attachDepthBuffer(const quillo::gl::TextureFormat& format) = 0;
  // attachDepthBuffer with defaultDepthFormat().
  [[nodiscard]] virtual bool attachDefaultDepthBuffer() = 0;
  // New size for every attachment. False, changing nothing, when the size is the stored one.
  [[nodiscard]] virtual bool resize(int width, int height, int depth) = 0;
};

}  // namespace pryden
