#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "gl/GL.h"

namespace pryden {

// The GL state a pass of the frame may change and must not leave behind: depth test, writes,
// function, clamp and clear value, blending (per draw buffer), culling and winding, clip control,
// viewport, scissor, colour writes (per draw buffer) and the bound framebuffers. A value type; the
// defaults are GL's own for a context, except the viewport and scissor box, which have no size
// until the owner gives them one.
struct RenderState {
  // Draw buffers whose blending and colour writes are tracked one by one; every target of the
  // renderer has at most this many attachments.
  static constexpr std::size_t kDrawBuffers = 8;

  struct Blend {
    bool isEnabled = false;
    GLenum sourceRgb = GL_ONE;
    GLenum destinationRgb = GL_ZERO;
    GLenum sourceAlpha = GL_ONE;
    GLenum destinationAlpha = GL_ZERO;
    GLenum equationRgb = GL_FUNC_ADD;
    GLenum equationAlpha = GL_FUNC_ADD;
    bool operator==(const Blend&) const = default;
  };

  bool isDepthTest = false;
  bool isDepthWrite = true;
  GLenum depthFunction = GL_LESS;
  bool isDepthClamp = false;
  double depthClearValue = 1.0;
  std::array<Blend, kDrawBuffers> blend{};
  bool isCullFace = false;
  GLenum cullFace = GL_BACK;
  GLenum frontFace = GL_CCW;
  GLenum clipOrigin = GL_LOWER_LEFT;
  GLenum clipDepth = GL_NEGATIVE_ONE_TO_ONE;
  std::array<GLint, 4> viewport{};
  bool isScissorTest = false;
  std::array<GLint, 4> scissorBox{};
  std::array<std::array<bool, 4>, kDrawBuffers> colorMask{{{true, true, true, true}, {true, true, true, true},
                                                           {true, true, true, true}, {true, true, true, true},
                                                           {true, true, true, true}, {true, true, true, true},
                                                           {true, true, true, true}, {true, true, true, true}}};
  GLuint drawFramebuffer = 0;
  GLuint readFramebuffer = 0;

  bool operator==(const RenderState&) const = default;

  // GL's state for a render of `width` x `height`: the viewport and scissor box cover it.
  static RenderState forSize(GLint width, GLint height);
  // The current context's state, read back (context current, render thread).
  static RenderState readBack();
  // This state drawing depth into a target of `width` x `height`: depth tested and written over
  // the whole target, `culledFace` culled.
  [[nodiscard]] RenderState drawingDepth(GLint width, GLint height, GLenum culledFace) const;
  // Sets every field on the current context.
  void apply() const;
  // Sets every field but the framebuffer bindings.
  void applyAllButFramebuffers() const;
  // Sets the fields that differ from `current`, the state the context holds.
  void applyChangesFrom(const RenderState& current) const;
  // The fields that differ from `expected`, as "name value (expected value)" joined by "; ";
  // empty when they are equal.
  std::string describeDifference(const RenderState& expected) const;
};

}  // namespace pryden
