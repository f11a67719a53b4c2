#pragma once

#include <cstdint>
#include <string>

namespace quillo::gl {
class Texture;
}

namespace pryden {

class FramebufferObject;

// One texture as the buffer panels list it. The pointers are for display only: valid until the
// framebuffer or pool changes.
struct RenderBufferInfo {
  std::string name;
  std::int32_t attachmentIndex = 0;
  std::string formatName;
  std::uint64_t stashKey = 0;
  std::string status;
  const FramebufferObject* framebuffer = nullptr;  // null for pool buffers
  const quillo::gl::Texture* texture = nullptr;

  // An attachment of a framebuffer that owns its textures (index 0 for the depth texture).
  static RenderBufferInfo fromAttachment(const FramebufferObject& framebuffer, std::int32_t attachmentIndex,
                                         const quillo::gl::Texture& texture);
  // A pool buffer: status "stashed" or "used".
  static RenderBufferInfo fromPoolBuffer(std::uint64_t stashKey, const std::string& status,
                                         const quillo::gl::Texture& texture);
};

}  // namespace pryden
