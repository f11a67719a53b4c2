#pragma once

#include <array>

#include <glm/vec2.hpp>

#include "gl/GL.h"

namespace pryden::detail {

// Sets the viewport to (0, 0, size) and puts the previous one back when it ends.
class ViewportScope {
public:
  explicit ViewportScope(const glm::ivec2& size) {
    glGetIntegerv(GL_VIEWPORT, m_previous.data());
    glViewport(0, 0, size.x, size.y);
  }
  ~ViewportScope() { glViewport(m_previous[0], m_previous[1], m_previous[2], m_previous[3]); }
  ViewportScope(const ViewportScope&) = delete;
  ViewportScope& operator=(const ViewportScope&) = delete;

private:
  std::array<GLint, 4> m_previous{};
};

}  // namespace pryden::detail
