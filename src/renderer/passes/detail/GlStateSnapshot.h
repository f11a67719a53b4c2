#pragma once

#include <array>

#include "gl/GL.h"

namespace pryden::detail {

// The GL state a full-screen post pass changes, taken when made and put back when destroyed: the
// depth test, blending, face culling and scissor test, the depth function and depth and colour
// write masks, the viewport, the clear colour, the draw and read framebuffers and the program.
// Texture and sampler bindings are not kept (every pass binds its own). Render thread only.
class GlStateSnapshot {
public:
  GlStateSnapshot();
  ~GlStateSnapshot();
  GlStateSnapshot(const GlStateSnapshot&) = delete;
  GlStateSnapshot& operator=(const GlStateSnapshot&) = delete;

private:
  std::array<GLboolean, 4> m_capabilities{};
  GLint m_depthFunc = 0;
  GLboolean m_depthMask = GL_TRUE;
  std::array<GLboolean, 4> m_colorMask{};
  std::array<GLint, 4> m_viewport{};
  std::array<GLfloat, 4> m_clearColor{};
  GLint m_drawFramebuffer = 0;
  GLint m_readFramebuffer = 0;
  GLint m_program = 0;
};

}  // namespace pryden::detail
