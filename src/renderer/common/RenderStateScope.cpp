#include "renderer/common/RenderStateScope.h"

#include "renderer/common/RenderStateTracker.h"

namespace pryden {

RenderStateScope::RenderStateScope(OnItsOwn onItsOwn)
    : m_tracker(RenderStateTracker::active()), m_onItsOwn(onItsOwn) {
  m_base = m_tracker != nullptr ? m_tracker->getCurrent() : RenderState::readBack();
  m_current = m_base;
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
  const RenderState current = RenderState::readBack();
  RenderState next = block;
  next.drawFramebuffer = current.drawFramebuffer;
  next.readFramebuffer = current.readFramebuffer;
  next.applyChangesFrom(current);
}

void RenderStateScope::use(const RenderState& block) {
  if (m_tracker != nullptr) {
    m_tracker->use(block);
    return;
  }
  RenderState next = block;
  next.drawFramebuffer = m_current.drawFramebuffer;
  next.readFramebuffer = m_current.readFramebuffer;
  next.applyChangesFrom(m_current);
  m_current = next;
}

}  // namespace pryden
