#pragma once

#include <optional>

#include "renderer/common/RenderStateScope.h"
#include "renderer/lights/LightReach.h"

namespace pryden::detail {

// Limits drawing to a rectangle, or leaves the scissor as it is without one; the previous state
// comes back when it ends.
class ScissorScope {
public:
  explicit ScissorScope(const std::optional<PixelRect>& rect)
      : m_states(RenderStateScope::OnItsOwn::PutsBackWhatItFound) {
    if (!rect) {
      return;
    }
    RenderState state = m_states.base();
    state.isScissorTest = true;
    state.scissorBox = {rect->x, rect->y, rect->width, rect->height};
    m_states.use(state);
  }

private:
  RenderStateScope m_states;
};

}  // namespace pryden::detail
