/*
 * Keeps one framebuffer for the life of the object and changes only which texture layer it points
 * at. Setup and attach address the framebuffer by name, so neither disturbs the current binding.
 */
#include "renderer/targets/RenderToTextureBuffer.h"

#include <string>

#include "gl/Texture.h"

namespace pryden {

RenderToTextureBuffer::RenderToTextureBuffer(int size, IRenderToTextureObject* owner) : m_size(size), m_owner(owner) {
  // Must come first: the named calls below need an existing framebuffer object.
  m_framebuffer.create();
  // Depth-only: no colour buffer is drawn or read.
  glNamedFramebufferDrawBuffer(m_framebuffer.getId(), GL_NONE);
  glNamedFramebufferReadBuffer(m_framebuffer.getId(), GL_NONE);
  const std::string label = "RenderToTextureBuffer " + std::to_string(size);
  glObjectLabel(GL_FRAMEBUFFER, m_framebuffer.getId(), static_cast<GLsizei>(label.size()), label.c_str());
}

RenderToTextureBuffer::~RenderToTextureBuffer() = default;

void RenderToTextureBuffer::bind() { m_framebuffer.bind(); }

void RenderToTextureBuffer::unbind() { m_framebuffer.unbind(); }

void RenderToTextureBuffer::attach(const quillo::gl::Texture* array, int layer, GLenum attachment) {
  m_texture = array;
  m_layer = array != nullptr ? layer : -1;
  // Mip level 0 is attached; texture name 0 detaches, and its layer argument is then 0 although
  // m_layer reads -1.
  glNamedFramebufferTextureLayer(m_framebuffer.getId(), attachment, array != nullptr ? array->getTextureId() : 0, 0,
                                 array != nullptr ? layer : 0);
}

}  // namespace pryden
