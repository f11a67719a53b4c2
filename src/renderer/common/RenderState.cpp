/*
 * Reads GL state into a value, derives new states from it, puts them on the context and reports
 * how two of them differ. A state comes from forSize or readBack, may be changed field by field,
 * and goes out whole through apply or as a difference through applyChangesFrom. The context is the
 * only thing shared between these calls. A field added to the struct has to be handled in
 * readBack, applyAllButFramebuffers, applyChangesFrom and describeDifference alike, or it will be
 * compared by operator== without being restored or reported.
 */
#include "renderer/common/RenderState.h"

#include <sstream>

namespace pryden {

namespace {

bool isEnabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

void setEnabled(GLenum capability, bool isOn) {
  if (isOn) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

// Serves enum values and framebuffer names alike, as both are unsigned. A query the GL refuses
// writes nothing, so the result is then 0.
GLenum integer(GLenum parameter) {
  GLint value = 0;
  glGetIntegerv(parameter, &value);
  return static_cast<GLenum>(value);
}

// The same for state kept per draw buffer, with `index` naming the buffer.
GLenum indexedInteger(GLenum parameter, GLuint index) {
  GLint value = 0;
  glGetIntegeri_v(parameter, index, &value);
  return static_cast<GLenum>(value);
}

// Gathers mismatches into the caller's stream, which it holds by reference and which must outlive
// it.
class DifferenceText {
public:
  explicit DifferenceText(std::ostringstream& out) : m_out(out) {}

  template <typename T>
  void compare(const std::string& name, const T& found, const T& expected) {
    // Equal fields write nothing, so two equal states leave the stream empty.
    if (found == expected) {
      return;
    }
    // The write position is above zero only once an entry has been written, so the separator falls
    // between entries and never before the first.
    if (m_out.tellp() > 0) {
      m_out << "; ";
    }
    // A depth test found on but expected off reads "depth test on (off)".
    m_out << name << " " << text(found) << " (" << text(expected) << ")";
  }

private:
  template <typename T>
  static std::string text(const T& value) {
    // A stream of its own keeps std::hex from carrying over into the values written later.
    std::ostringstream out;
    if constexpr (std::is_same_v<T, bool>) {
      out << (value ? "on" : "off");
    } else if constexpr (std::is_same_v<T, GLenum> || std::is_same_v<T, GLuint>) {
      // GLenum and GLuint are the same type, so framebuffer names come out in hexadecimal as well:
      // GL_LESS prints as 0x201 and framebuffer 10 as 0xa.
      out << "0x" << std::hex << value;
    } else if constexpr (std::is_same_v<T, std::array<GLint, 4>>) {
      out << value[0] << " " << value[1] << " " << value[2] << " " << value[3];
    } else if constexpr (std::is_same_v<T, std::array<bool, 4>>) {
      // Channels run red, green, blue, alpha, so a mask with only blue off prints as 1101.
      for (const bool channel : value) {
        out << (channel ? "1" : "0");
      }
    } else {
      out << value;
    }
    return out.str();
  }

  std::ostringstream& m_out;
};

}  // namespace

// Everything but the two rectangles keeps the struct's defaults, so the scissor test stays off
// although its box is set.
RenderState RenderState::forSize(GLint width, GLint height) {
  RenderState state;
  state.viewport = {0, 0, width, height};
  state.scissorBox = {0, 0, width, height};
  return state;
}

RenderState RenderState::readBack() {
  RenderState state;
  state.isDepthTest = isEnabled(GL_DEPTH_TEST);
  GLboolean depthWrite = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
  state.isDepthWrite = depthWrite == GL_TRUE;
  state.depthFunction = integer(GL_DEPTH_FUNC);
  state.isDepthClamp = isEnabled(GL_DEPTH_CLAMP);
  glGetDoublev(GL_DEPTH_CLEAR_VALUE, &state.depthClearValue);
  // GL guarantees at least eight draw buffers, so each index up to kDrawBuffers - 1 is valid for
  // these queries.
  for (GLuint i = 0; i < kDrawBuffers; ++i) {
    Blend& blend = state.blend[i];
    blend.isEnabled = glIsEnabledi(GL_BLEND, i) == GL_TRUE;
    blend.sourceRgb = indexedInteger(GL_BLEND_SRC_RGB, i);
    blend.destinationRgb = indexedInteger(GL_BLEND_DST_RGB, i);
    blend.sourceAlpha = indexedInteger(GL_BLEND_SRC_ALPHA, i);
    blend.destinationAlpha = indexedInteger(GL_BLEND_DST_ALPHA, i);
    blend.equationRgb = indexedInteger(GL_BLEND_EQUATION_RGB, i);
    blend.equationAlpha = indexedInteger(GL_BLEND_EQUATION_ALPHA, i);
    // GL writes GLboolean values, so the mask is read into an array of that type and converted
    // channel by channel.
    std::array<GLboolean, 4> mask{};
    glGetBooleani_v(GL_COLOR_WRITEMASK, i, mask.data());
    for (std::size_t c = 0; c < 4; ++c) {
      state.colorMask[i][c] = mask[c] == GL_TRUE;
    }
  }
  state.isCullFace = isEnabled(GL_CULL_FACE);
  state.cullFace = integer(GL_CULL_FACE_MODE);
  state.frontFace = integer(GL_FRONT_FACE);
  state.clipOrigin = integer(GL_CLIP_ORIGIN);
  state.clipDepth = integer(GL_CLIP_DEPTH_MODE);
  glGetIntegerv(GL_VIEWPORT, state.viewport.data());
  state.isScissorTest = isEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_SCISSOR_BOX, state.scissorBox.data());
  state.drawFramebuffer = integer(GL_DRAW_FRAMEBUFFER_BINDING);
  state.readFramebuffer = integer(GL_READ_FRAMEBUFFER_BINDING);
  return state;
}

// Works on a copy. Depth function, clamp, clear value and clip control carry over, so a state set
// up for reverse depth still draws with reverse depth.
RenderState RenderState::drawingDepth(GLint width, GLint height, GLenum culledFace) const {
  RenderState state = *this;
  state.viewport = {0, 0, width, height};
  state.isDepthWrite = true;
  // GL writes no depth while the depth test is off, even with the depth mask on, so both have to
  // be set.
  state.isDepthTest = true;
  state.isCullFace = true;
  state.cullFace = culledFace;
  return state;
}

// The draw and read targets are bound separately because they may differ. The stored framebuffer
// names must still exist when this runs.
void RenderState::apply() const {
  applyAllButFramebuffers();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
}

// Sends each field without asking what the context holds, so it can be used when that is unknown.
void RenderState::applyAllButFramebuffers() const {
  setEnabled(GL_DEPTH_TEST, isDepthTest);
  // The mask also governs glClear: a depth clear made under a state with depth writes off changes
  // nothing.
  glDepthMask(isDepthWrite ? GL_TRUE : GL_FALSE);
  glDepthFunc(depthFunction);
  setEnabled(GL_DEPTH_CLAMP, isDepthClamp);
  glClearDepth(depthClearValue);
  for (GLuint i = 0; i < kDrawBuffers; ++i) {
    const Blend& b = blend[i];
    if (b.isEnabled) {
      glEnablei(GL_BLEND, i);
    } else {
      glDisablei(GL_BLEND, i);
    }
    // Factors and equations are set even where blending is off, so the context matches this state
    // in each of these fields and a later applyChangesFrom can rely on it.
    glBlendFuncSeparatei(i, b.sourceRgb, b.destinationRgb, b.sourceAlpha, b.destinationAlpha);
    glBlendEquationSeparatei(i, b.equationRgb, b.equationAlpha);
    const auto& mask = colorMask[i];
    glColorMaski(i, mask[0] ? GL_TRUE : GL_FALSE, mask[1] ? GL_TRUE : GL_FALSE, mask[2] ? GL_TRUE : GL_FALSE,
                 mask[3] ? GL_TRUE : GL_FALSE);
  }
  setEnabled(GL_CULL_FACE, isCullFace);
  glCullFace(cullFace);
  glFrontFace(frontFace);
  glClipControl(clipOrigin, clipDepth);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  setEnabled(GL_SCISSOR_TEST, isScissorTest);
  glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
}

// Calls GL only where the two states differ, so `current` must be what the context really holds: a
// stale value there makes a needed call be skipped. Unlike applyAllButFramebuffers, it handles the
// framebuffer bindings too.
void RenderState::applyChangesFrom(const RenderState& current) const {
  if (isDepthTest != current.isDepthTest) {
    setEnabled(GL_DEPTH_TEST, isDepthTest);
  }
  if (isDepthWrite != current.isDepthWrite) {
    glDepthMask(isDepthWrite ? GL_TRUE : GL_FALSE);
  }
  if (depthFunction != current.depthFunction) {
    glDepthFunc(depthFunction);
  }
  if (isDepthClamp != current.isDepthClamp) {
    setEnabled(GL_DEPTH_CLAMP, isDepthClamp);
  }
  if (depthClearValue != current.depthClearValue) {
    glClearDepth(depthClearValue);
  }
  for (GLuint i = 0; i < kDrawBuffers; ++i) {
    const Blend& b = blend[i];
    const Blend& c = current.blend[i];
    if (b.isEnabled != c.isEnabled) {
      if (b.isEnabled) {
        glEnablei(GL_BLEND, i);
      } else {
        glDisablei(GL_BLEND, i);
      }
    }
    // One call sets all four factors, so a change in any of them sends the whole group; the two
    // equations below work the same way.
    if (b.sourceRgb != c.sourceRgb || b.destinationRgb != c.destinationRgb || b.sourceAlpha != c.sourceAlpha ||
        b.destinationAlpha != c.destinationAlpha) {
      glBlendFuncSeparatei(i, b.sourceRgb, b.destinationRgb, b.sourceAlpha, b.destinationAlpha);
    }
    if (b.equationRgb != c.equationRgb || b.equationAlpha != c.equationAlpha) {
      glBlendEquationSeparatei(i, b.equationRgb, b.equationAlpha);
    }
    const auto& mask = colorMask[i];
    if (mask != current.colorMask[i]) {
      glColorMaski(i, mask[0] ? GL_TRUE : GL_FALSE, mask[1] ? GL_TRUE : GL_FALSE, mask[2] ? GL_TRUE : GL_FALSE,
                   mask[3] ? GL_TRUE : GL_FALSE);
    }
  }
  if (isCullFace != current.isCullFace) {
    setEnabled(GL_CULL_FACE, isCullFace);
  }
  if (cullFace != current.cullFace) {
    glCullFace(cullFace);
  }
  if (frontFace != current.frontFace) {
    glFrontFace(frontFace);
  }
  // glClipControl takes origin and depth range together, so going from GL_NEGATIVE_ONE_TO_ONE to
  // GL_ZERO_TO_ONE sends the unchanged origin again.
  if (clipOrigin != current.clipOrigin || clipDepth != current.clipDepth) {
    glClipControl(clipOrigin, clipDepth);
  }
  if (viewport != current.viewport) {
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  if (isScissorTest != current.isScissorTest) {
    setEnabled(GL_SCISSOR_TEST, isScissorTest);
  }
  if (scissorBox != current.scissorBox) {
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
  }
  // Each binding is compared and bound by itself, so a change of draw framebuffer leaves the read
  // binding alone.
  if (drawFramebuffer != current.drawFramebuffer) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
  }
  if (readFramebuffer != current.readFramebuffer) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
  }
}

// This state is the one found and `expected` the one in brackets, so swapping the two swaps the
// values in the text.
std::string RenderState::describeDifference(const RenderState& expected) const {
  std::ostringstream out;
  DifferenceText text(out);
  text.compare("depth test", isDepthTest, expected.isDepthTest);
  text.compare("depth writes", isDepthWrite, expected.isDepthWrite);
  text.compare("depth function", depthFunction, expected.depthFunction);
  text.compare("depth clamp", isDepthClamp, expected.isDepthClamp);
  text.compare("depth clear value", depthClearValue, expected.depthClearValue);
  for (std::size_t i = 0; i < kDrawBuffers; ++i) {
    // The index becomes part of the field's name, so a mismatch on the fourth buffer reads
    // "blending 3 on (off)".
    const std::string buffer = " " + std::to_string(i);
    const Blend& b = blend[i];
    const Blend& e = expected.blend[i];
    text.compare("blending" + buffer, b.isEnabled, e.isEnabled);
    text.compare("blend source" + buffer, b.sourceRgb, e.sourceRgb);
    text.compare("blend destination" + buffer, b.destinationRgb, e.destinationRgb);
    text.compare("blend alpha source" + buffer, b.sourceAlpha, e.sourceAlpha);
    text.compare("blend alpha destination" + buffer, b.destinationAlpha, e.destinationAlpha);
    text.compare("blend equation" + buffer, b.equationRgb, e.equationRgb);
    text.compare("blend alpha equation" + buffer, b.equationAlpha, e.equationAlpha);
    text.compare("colour mask" + buffer, colorMask[i], expected.colorMask[i]);
  }
  text.compare("culling", isCullFace, expected.isCullFace);
  text.compare("cull face", cullFace, expected.cullFace);
  text.compare("front face", frontFace, expected.frontFace);
  text.compare("clip origin", clipOrigin, expected.clipOrigin);
  text.compare("clip depth", clipDepth, expected.clipDepth);
  text.compare("viewport", viewport, expected.viewport);
  text.compare("scissor test", isScissorTest, expected.isScissorTest);
  text.compare("scissor box", scissorBox, expected.scissorBox);
  text.compare("draw framebuffer", drawFramebuffer, expected.drawFramebuffer);
  text.compare("read framebuffer", readFramebuffer, expected.readFramebuffer);
  return out.str();
}

}  // namespace pryden
