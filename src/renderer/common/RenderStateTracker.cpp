#include "renderer/common/RenderStateTracker.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace pryden {

namespace {

bool isCheckAskedFor() {
  const char* value = std::getenv("KALVO_GL_STATE_CHECK");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

class DepthScope {
public:
  explicit DepthScope(int& depth) : m_depth(depth) { ++m_depth; }
  ~DepthScope() { --m_depth; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

private:
  int& m_depth;
};

}  // namespace

void RenderStateTracker::reset(const std::string& where) {
  m_baseline.apply();
  check("after " + where, m_baseline);
}

void RenderStateTracker::runStep(const std::string& name, const RenderState* declared,
                                 const std::function<void()>& body) {
  if (m_depth > 0) {
    DepthScope depth(m_depth);
    body();
    return;
  }
  check("before step \"" + name + "\"", m_baseline);
  const RenderState& state = declared != nullptr ? *declared : m_baseline;
  state.apply();
  {
    DepthScope depth(m_depth);
    try {
      body();
    } catch (...) {
      m_baseline.apply();
      throw;
    }
  }
  reset("step \"" + name + "\"");
}

void RenderStateTracker::check(const std::string& when, const RenderState& expected) const {
  // The environment is read each time: a test fixture may ask for the check after the renderer
  // was made.
  if (!m_isChecking && !isCheckAskedFor()) {
    return;
  }
  const std::string difference = RenderState::readBack().describeDifference(expected);
  if (!difference.empty()) {
    throw std::logic_error("[RenderState] GL state " + when + " is not the baseline: " + difference);
  }
}

}  // namespace pryden
