#pragma once

#include <array>

#include "gl/GL.h"

namespace pryden::detail {

// The GL state a shadow pass changes, taken when constructed and put back when destroyed: the
// viewport, depth test, depth writes, depth function, depth clamp, clip control, front face and
// the draw framebuffer binding.
//
// The depth convention of every shadow map, whatever the camera's own: GL's default clip control
// (lower left, -1 to 1), depth cleared to 1 and drawn with GL_LESS, so a map texel holds the
// window depth 0.5 ndc + 0.5 of the shadow camera's conventional projection (planar and cascaded
// maps, virtual-cube faces) or the linear distance the shader writes (paraboloid and cube maps);
// less is nearer, and the lookups (data/Include/shadows.glsl) compare with GL_LESS. The
// constructor sets that convention, so a pass drawn inside the camera's reverse-depth state (or a
// host's) stores the same depths.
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
  GLint m_depthFunc = GL_LESS;
  GLint m_clipOrigin = GL_LOWER_LEFT;
  GLint m_clipDepthMode = GL_NEGATIVE_ONE_TO_ONE;
  GLint m_frontFace = GL_CCW;
  GLint m_drawFramebuffer = 0;
};

}  // namespace pryden::detail
