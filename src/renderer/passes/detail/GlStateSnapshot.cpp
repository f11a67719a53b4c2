/*
 * Reads the GL state in the constructor and writes it back in the destructor, so the lifetime of
 * the object marks the stretch of code whose changes are undone. Nested snapshots must end in
 * reverse order, as scoped locals do.
 */
#include "renderer/passes/detail/GlStateSnapshot.h"

namespace pryden::detail {

namespace {

// The position in this list is also the index into m_capabilities; both loops rely on it, and a
// longer list needs a larger member array.
constexpr std::array<GLenum, 4> kCapabilities = {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST};

}  // namespace

GlStateSnapshot::GlStateSnapshot() {
  for (std::size_t i = 0; i < kCapabilities.size(); ++i) {
    m_capabilities[i] = glIsEnabled(kCapabilities[i]);
  }
  glGetIntegerv(GL_DEPTH_FUNC, &m_depthFunc);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &m_depthMask);
  glGetBooleanv(GL_COLOR_WRITEMASK, m_colorMask.data());
  glGetIntegerv(GL_VIEWPORT, m_viewport.data());
  glGetFloatv(GL_COLOR_CLEAR_VALUE, m_clearColor.data());
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawFramebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_readFramebuffer);
  glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
}

GlStateSnapshot::~GlStateSnapshot() {
  for (std::size_t i = 0; i < kCapabilities.size(); ++i) {
    if (m_capabilities[i] == GL_TRUE) {
      glEnable(kCapabilities[i]);
    } else {
      glDisable(kCapabilities[i]);
    }
  }
  glDepthFunc(static_cast<GLenum>(m_depthFunc));
  glDepthMask(m_depthMask);
  glColorMask(m_colorMask[0], m_colorMask[1], m_colorMask[2], m_colorMask[3]);
  glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
  glClearColor(m_clearColor[0], m_clearColor[1], m_clearColor[2], m_clearColor[3]);
  // Draw and read bindings are put back separately because they can differ; binding GL_FRAMEBUFFER
  // would set both to one object.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_drawFramebuffer));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_readFramebuffer));
  glUseProgram(static_cast<GLuint>(m_program));
}

}  // namespace pryden::detail
