/*
 * Fills the display records for framebuffer attachments and pool buffers, reading format names
 * from the texture and storing plain pointers that keep nothing alive.
 */
#include "renderer/targets/RenderBufferInfo.h"

#include "gl/FormatHelper.h"
#include "gl/Texture.h"
#include "renderer/targets/FramebufferObject.h"
#include "renderer/targets/RenderBufferPool.h"

namespace pryden {

RenderBufferInfo RenderBufferInfo::fromAttachment(const FramebufferObject& framebuffer, std::int32_t attachmentIndex,
                                                  const quillo::gl::Texture& texture) {
  RenderBufferInfo info;
  info.name = framebuffer.getName();
  info.attachmentIndex = attachmentIndex;
  info.formatName = quillo::gl::FormatHelper::getInternalFormatName(texture.getFormat());
  // Computed the way the pool does it, so an attachment can be matched with pool buffers of the
  // same shape.
  info.stashKey = RenderBufferPool::textureKey(texture);
  info.framebuffer = &framebuffer;
  info.texture = &texture;
  return info;
}

// The key is passed in because a buffer acquired with an explicit key may be stashed under one its
// texture would not give. The framebuffer stays null and the index 0.
RenderBufferInfo RenderBufferInfo::fromPoolBuffer(std::uint64_t stashKey, const std::string& status,
                                                  const quillo::gl::Texture& texture) {
  RenderBufferInfo info;
  info.name = "---";
  info.formatName = quillo::gl::FormatHelper::getInternalFormatName(texture.getFormat());
  info.stashKey = stashKey;
  info.status = status;
  info.texture = &texture;
  return info;
}

}  // namespace pryden
