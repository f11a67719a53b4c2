#pragma once

#include <array>

#include "gl/GL.h"

namespace pryden::detail {

// The GL state a shadow pass changes, taken when constructed and put back when destroyed: the
// viewport, depth test, depth writes, depth clamp, front face and the draw framebuffer binding.
class ShadowPassState {
public:
  ShadowPassState();
  ~ShadowPassState();
  ShadowPassState(const ShadowPassState&) = delete;
  ShadowPassState& operator=(const ShadowPassState&) = delete;

private:
  std::array<GLint, 4> m_viewport{};
  GLboolean m_isDepthTest = GL_FALSE;
  GLboolean m_isDepthClamp = GL_FALSE;
  GLboolean m_depthMask = GL_TRUE;
  GLint m_frontFace = GL_CCW;
  GLint m_drawFramebuffer = 0;
};

}  // namespace pryden::detail
