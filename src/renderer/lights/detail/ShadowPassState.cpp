#include "renderer/lights/detail/ShadowPassState.h"

namespace pryden::detail {

namespace {

void setEnabled(GLenum capability, GLboolean isOn) {
  if (isOn == GL_TRUE) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

}  // namespace

ShadowPassState::ShadowPassState() {
  glGetIntegerv(GL_VIEWPORT, m_viewport.data());
  m_isDepthTest = glIsEnabled(GL_DEPTH_TEST);
  m_isDepthClamp = glIsEnabled(GL_DEPTH_CLAMP);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &m_depthMask);
  glGetIntegerv(GL_DEPTH_FUNC, &m_depthFunc);
  glGetIntegerv(GL_CLIP_ORIGIN, &m_clipOrigin);
  glGetIntegerv(GL_CLIP_DEPTH_MODE, &m_clipDepthMode);
  glGetIntegerv(GL_FRONT_FACE, &m_frontFace);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawFramebuffer);
  glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  glDepthFunc(GL_LESS);
}

ShadowPassState::~ShadowPassState() {
  glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
  setEnabled(GL_DEPTH_TEST, m_isDepthTest);
  setEnabled(GL_DEPTH_CLAMP, m_isDepthClamp);
  glDepthMask(m_depthMask);
  glDepthFunc(static_cast<GLenum>(m_depthFunc));
  glClipControl(static_cast<GLenum>(m_clipOrigin), static_cast<GLenum>(m_clipDepthMode));
  glFrontFace(static_cast<GLenum>(m_frontFace));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_drawFramebuffer));
}

}  // namespace pryden::detail
