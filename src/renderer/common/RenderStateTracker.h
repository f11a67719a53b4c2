#pragma once

#include <functional>
#include <string>

#include "renderer/common/RenderState.h"

namespace pryden {

// Owns the GL state between the steps of the frame. Each step starts from the renderer's baseline
// with the state it declares applied, and the baseline is put back when it ends (also when it
// throws), so no step leaves state to the next one or to a host sharing the context; the frame
// resets to the baseline at its entry and exit, and an embedded viewport calls reset() around the
// host's own drawing. Nested steps run inside their outermost step's state. Inside a step the
// passes put the blocks they declare on the context through use() (see RenderStateScope), never
// with raw state calls. Render thread only.
//
// The check (on in GL tests: KALVO_GL_STATE_CHECK=1 in the environment, or setChecking) reads the
// state back when a step starts and after every reset, and throws std::logic_error naming the step
// and the fields when it is not what the tracker put there: state changed outside any step. Once a
// step has used a block, it also reads the state back before every further block and when the step
// ends: a pass that changed state behind its declared blocks is refused the same way.
class RenderStateTracker {
public:
  // Called after each block a step puts on the context with use() (not when a scope puts its base
  // back), with the step's name and the block.
  using BlockObserver = std::function<void(const std::string& step, const RenderState& block)>;

  void setBaseline(const RenderState& baseline) { m_baseline = baseline; }
  const RenderState& getBaseline() const { return m_baseline; }

  // Puts the baseline on the context; `where` names the caller for the check's message.
  void reset(const std::string& where);
  // Runs the body as a step: the declared state (the baseline when null) applied first, the
  // baseline put back after it. A step started inside another runs as it is.
  void runStep(const std::string& name, const RenderState* declared, const std::function<void()>& body);

  // The tracker whose outermost step runs on this thread (GL contexts are per thread, and so is
  // the step that owns one's state), or null between steps.
  static RenderStateTracker* active();
  // Inside a step: puts the block on the context, the step's first block whole, every later one
  // by the fields that differ from what the tracker put there last. Framebuffer bindings are not taken from the block: inside a step they
  // follow the targets' bind and unbind, which borrow and publish the targets' buffers; the step's
  // end puts the baseline's back.
  void use(const RenderState& block);
  // As use(), for a pass's scope that ends (a destructor): a fault the check finds is raised when
  // the step ends instead of here.
  void restore(const RenderState& block) noexcept;
  // The state the tracker put on the context last (its framebuffer bindings: the step's declared).
  const RenderState& getCurrent() const { return m_current; }

  void setChecking(bool isChecking) { m_isChecking = isChecking; }
  bool isChecking() const;
  int getDepth() const { return m_depth; }
  void setBlockObserver(BlockObserver observer) { m_observer = std::move(observer); }

private:
  void check(const std::string& when, const RenderState& expected) const;
  // What the context holds that differs from the last block, framebuffer bindings aside; empty
  // when the check is off or the step has used no block yet.
  std::string changesBehindBlocks() const;
  void put(const RenderState& block);

  RenderState m_baseline;
  RenderState m_current;
  std::string m_step;
  std::string m_fault;
  BlockObserver m_observer;
  bool m_isChecking = false;
  bool m_isHeldToBlocks = false;
  int m_depth = 0;
};

}  // namespace pryden
