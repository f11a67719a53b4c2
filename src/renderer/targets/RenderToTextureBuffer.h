#pragma once

#include "gl/Framebuffer.h"
#include "gl/GL.h"

namespace quillo::gl {
class Texture;
}

namespace pryden {

class IRenderToTextureObject;

// One pooled layer: a framebuffer with one layer of its slot's texture array attached. Owned by the
// pool (IRenderToTextureMemoryManager); the owner that requested it only borrows it until its next
// request or its release. Render thread only.
class RenderToTextureBuffer {
public:
  RenderToTextureBuffer(int size, IRenderToTextureObject* owner);
  virtual ~RenderToTextureBuffer();
  RenderToTextureBuffer(const RenderToTextureBuffer&) = delete;
  RenderToTextureBuffer& operator=(const RenderToTextureBuffer&) = delete;

  // Binds the framebuffer for drawing; unbind binds framebuffer 0 again.
  void bind();
  void unbind();

  // Points the buffer at layer `layer` of `array` (null detaches) at the attachment point. The
  // pool calls this for every buffer of a rebuilt slot.
  void attach(const quillo::gl::Texture* array, int layer, GLenum attachment);

  int getSize() const { return m_size; }
  // The slot's array; null before the first rebuild or when the array could not be created.
  const quillo::gl::Texture* getTexture() const { return m_texture; }
  // Index in that array; -1 without one.
  int getLayer() const { return m_layer; }
  IRenderToTextureObject* getOwner() const { return m_owner; }
  const quillo::gl::Framebuffer& getFramebuffer() const { return m_framebuffer; }

private:
  int m_size = 0;
  quillo::gl::Framebuffer m_framebuffer;
  const quillo::gl::Texture* m_texture = nullptr;
  int m_layer = -1;
  IRenderToTextureObject* m_owner = nullptr;
};

}  // namespace pryden
