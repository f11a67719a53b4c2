#pragma once

#include <array>
#include <optional>

#include "gl/GL.h"
#include "renderer/lights/LightReach.h"

namespace pryden::detail {

// Limits drawing to a rectangle, or leaves the scissor as it is without one; the previous
// scissor test and box come back when it ends.
class ScissorScope {
public:
  explicit ScissorScope(const std::optional<PixelRect>& rect) : m_isActive(rect.has_value()) {
    if (!m_isActive) {
      return;
    }
    m_wasEnabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_SCISSOR_BOX, m_previous.data());
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect->x, rect->y, rect->width, rect->height);
  }
  ~ScissorScope() {
    if (!m_isActive) {
      return;
    }
    glScissor(m_previous[0], m_previous[1], m_previous[2], m_previous[3]);
    if (!m_wasEnabled) {
      glDisable(GL_SCISSOR_TEST);
    }
  }
  ScissorScope(const ScissorScope&) = delete;
  ScissorScope& operator=(const ScissorScope&) = delete;

private:
  bool m_isActive = false;
  bool m_wasEnabled = false;
  std::array<GLint, 4> m_previous{};
};

}  // namespace pryden::detail
