#include "renderer/common/RenderStateScope.h"

#include "renderer/common/RenderStateTracker.h"

namespace pryden {

RenderStateScope::RenderStateScope(OnItsOwn onItsOwn)
    : m_tracker(RenderStateTracker::active()), m_onItsOwn(onItsOwn) {
  m_base = m_tracker != nullptr ? m_tracker->getCurrent() : RenderState::readBack();
}

RenderStateScope::~RenderStateScope() {
  if (m_tracker != nullptr) {
    m_tracker->restore(m_base);
  } else if (m_onItsOwn == OnItsOwn::PutsBackWhatItFound) {
    m_base.apply();
  }
}

RenderState currentRenderState() {
  const RenderStateTracker* tracker = RenderStateTracker::active();
  return tracker != nullptr ? tracker->getCurrent() : RenderState::readBack();
}

void useRenderState(const RenderState& block) {
  if (RenderStateTracker* tracker = RenderStateTracker::active()) {
    tracker->use(block);
    return;
  }
  // Outside any step, as a scope on its own does: the block goes on whole.
  block.applyAllButFramebuffers();
}

void RenderStateScope::use(const RenderState& block) {
  if (m_tracker != nullptr) {
    m_tracker->use(block);
    return;
  }
  // On its own a pass has no tracker that knows what the context holds (a nested pass may have
  // changed it since): the block goes on whole.
  block.applyAllButFramebuffers();
}

}  // namespace pryden
