#pragma once

#include <glm/vec2.hpp>

#include "renderer/common/RenderStateScope.h"

namespace pryden::detail {

// Draws over (0, 0, size) and puts the previous state back when it ends.
class ViewportScope {
public:
  explicit ViewportScope(const glm::ivec2& size) : m_states(RenderStateScope::OnItsOwn::PutsBackWhatItFound) {
    RenderState state = m_states.base();
    state.viewport = {0, 0, size.x, size.y};
    m_states.use(state);
  }

private:
  RenderStateScope m_states;
};

}  // namespace pryden::detail
