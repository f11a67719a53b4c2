#pragma once

#include <functional>
#include <string>

#include "renderer/common/RenderState.h"

namespace pryden {

// Owns the GL state between the steps of the frame. Each step starts from the renderer's baseline
// with the state it declares applied, and the baseline is put back when it ends (also when it
// throws), so no step leaves state to the next one or to a host sharing the context; the frame
// resets to the baseline at its entry and exit, and an embedded viewport calls reset() around the
// host's own drawing. Nested steps run inside their outermost step's state. Render thread only.
//
// The check (on in GL tests: KALVO_GL_STATE_CHECK=1 in the environment, or setChecking) reads the
// state back when a step starts and after every reset, and throws std::logic_error naming the step
// and the fields when it is not what the tracker put there: state changed outside any step.
class RenderStateTracker {
public:
  void setBaseline(const RenderState& baseline) { m_baseline = baseline; }
  const RenderState& getBaseline() const { return m_baseline; }

  // Puts the baseline on the context; `where` names the caller for the check's message.
  void reset(const std::string& where);
  // Runs the body as a step: the declared state (the baseline when null) applied first, the
  // baseline put back after it. A step started inside another runs as it is.
  void runStep(const std::string& name, const RenderState* declared, const std::function<void()>& body);

  void setChecking(bool isChecking) { m_isChecking = isChecking; }
  bool isChecking() const { return m_isChecking; }
  int getDepth() const { return m_depth; }

private:
  void check(const std::string& when, const RenderState& expected) const;

  RenderState m_baseline;
  bool m_isChecking = false;
  int m_depth = 0;
};

}  // namespace pryden
