/*
 * Runs each outermost step between two states it knows: the declared state goes on before the body
 * and the baseline comes back after it. Blocks put on during the step pass through use() or
 * restore(), which both end in put(), where m_current moves forward as the record of what the
 * context should hold. m_isHeldToBlocks turns on with the step's first block, and only from then
 * on can changesBehindBlocks() report a difference. A fault found by restore() waits in m_fault
 * until runStep() has put the baseline back and can throw it.
 */
#include "renderer/common/RenderStateTracker.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace pryden {

namespace {

thread_local RenderStateTracker* t_active = nullptr;

// Only the exact text "1" turns the check on; an unset variable or a value such as "true" does
// not.
bool isCheckAskedFor() {
  const char* value = std::getenv("KALVO_GL_STATE_CHECK");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

class DepthScope {
public:
  // The depth drops again when the body throws too. Left at 1, it would make later steps run as
  // nested ones, without their declared state or the reset.
  explicit DepthScope(int& depth) : m_depth(depth) { ++m_depth; }
  ~DepthScope() { --m_depth; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

private:
  int& m_depth;
};

class ActiveScope {
public:
  explicit ActiveScope(RenderStateTracker* tracker) : m_previous(t_active) { t_active = tracker; }
  // Puts back the previous pointer rather than null, so a step of a second tracker run inside this
  // one gives the first tracker back.
  ~ActiveScope() { t_active = m_previous; }
  ActiveScope(const ActiveScope&) = delete;
  ActiveScope& operator=(const ActiveScope&) = delete;

private:
  RenderStateTracker* m_previous;
};

RenderState withFramebuffersOf(RenderState state, const RenderState& source) {
  state.drawFramebuffer = source.drawFramebuffer;
  state.readFramebuffer = source.readFramebuffer;
  return state;
}

}  // namespace

RenderStateTracker* RenderStateTracker::active() { return t_active; }

bool RenderStateTracker::isChecking() const {
  // The environment is read each time: a test fixture may ask for the check after the renderer
  // was made.
  return m_isChecking || isCheckAskedFor();
}

void RenderStateTracker::reset(const std::string& where) {
  m_baseline.apply();
  m_current = m_baseline;
  check("after " + where, m_baseline);
}

void RenderStateTracker::runStep(const std::string& name, const RenderState* declared,
                                 const std::function<void()>& body) {
  // A nested step ignores its declared state and is not checked on its own; only the depth rises,
  // to 2 for a step directly inside the outermost one.
  if (m_depth > 0) {
    DepthScope depth(m_depth);
    body();
    return;
  }
  check("before step \"" + name + "\"", m_baseline);
  m_current = declared != nullptr ? *declared : m_baseline;
  m_current.apply();
  m_step = name;
  m_fault.clear();
  m_isHeldToBlocks = false;
  {
    DepthScope depth(m_depth);
    const ActiveScope active(this);
    try {
      body();
    } catch (...) {
      // The baseline goes on directly, not through reset(), whose check could throw and replace
      // the body's exception. A fault already noted is not raised here; the next outermost step
      // clears it.
      m_isHeldToBlocks = false;
      m_baseline.apply();
      m_current = m_baseline;
      throw;
    }
  }
  // A fault noted by restore() is kept, so the message tells of the first one found.
  if (m_fault.empty()) {
    m_fault = changesBehindBlocks();
  }
  m_isHeldToBlocks = false;
  // Taken out before reset(), so that the baseline is on the context before the throw and the text
  // does not reach the next step. If the check in reset() throws, that error is raised instead.
  const std::string fault = std::move(m_fault);
  m_fault.clear();
  reset("step \"" + name + "\"");
  if (!fault.empty()) {
    throw std::logic_error("[RenderState] step \"" + name + "\" changed GL state behind its declared blocks: " +
                           fault);
  }
}

void RenderStateTracker::use(const RenderState& block) {
  // Must come before put(), which replaces m_current, the state the context is compared with.
  const std::string changes = changesBehindBlocks();
  if (!changes.empty()) {
    throw std::logic_error("[RenderState] step \"" + m_step + "\" changed GL state behind its declared blocks: " +
                           changes);
  }
  put(block);
  if (m_observer) {
    m_observer(m_step, m_current);
  }
}

void RenderStateTracker::restore(const RenderState& block) noexcept {
  try {
    if (m_fault.empty()) {
      m_fault = changesBehindBlocks();
    }
  } catch (...) {
    // Reading the state back allocates the message; a failure there leaves only the check out.
  }
  put(block);
}

void RenderStateTracker::put(const RenderState& block) {
  const RenderState next = withFramebuffersOf(block, m_current);
  if (m_isHeldToBlocks) {
    // Leaves out the fields that m_current already holds, so it relies on m_current matching the
    // context.
    next.applyChangesFrom(m_current);
  } else {
    // The step's first block goes on whole: it owns the state from here, whatever the step did
    // before it.
    next.applyAllButFramebuffers();
  }
  m_current = next;
  // Between steps the flag stays off, so each block put there goes on whole and is not compared.
  if (m_depth > 0) {
    m_isHeldToBlocks = true;
  }
}

std::string RenderStateTracker::changesBehindBlocks() const {
  if (!m_isHeldToBlocks || !isChecking()) {
    return {};
  }
  // The bindings read back are overwritten with m_current's before comparing, so targets bound or
  // unbound during the step do not count as changes.
  return withFramebuffersOf(RenderState::readBack(), m_current).describeDifference(m_current);
}

void RenderStateTracker::check(const std::string& when, const RenderState& expected) const {
  if (!isChecking()) {
    return;
  }
  const std::string difference = RenderState::readBack().describeDifference(expected);
  if (!difference.empty()) {
    throw std::logic_error("[RenderState] GL state " + when + " is not the baseline: " + difference);
  }
}

}  // namespace pryden
