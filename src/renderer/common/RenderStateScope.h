#pragma once

#include "renderer/common/RenderState.h"

namespace pryden {

class RenderStateTracker;

// A pass's hold on the GL state while it runs. The pass builds each block it draws with from
// base(), the state of the step running it (the renderer's baseline, or a reverse-depth block the
// step put there), changing the fields it needs, and puts it on the context with use().
// Framebuffer bindings are not part of a block: the targets bind and unbind themselves.
//
// Inside the frame's steps the blocks go through the renderer's tracker (and its check in GL
// tests), and the base comes back when the scope ends. A pass run on its own (a tool, a test) reads
// the context once as its base; its last block stays on the context when it ends, as its GL calls
// would leave it, unless the pass promises to put back what it found: then the whole base comes
// back, framebuffers included. Render thread only.
class RenderStateScope {
public:
  enum class OnItsOwn { LeavesItsLastBlock, PutsBackWhatItFound };

  explicit RenderStateScope(OnItsOwn onItsOwn = OnItsOwn::LeavesItsLastBlock);
  ~RenderStateScope();
  RenderStateScope(const RenderStateScope&) = delete;
  RenderStateScope& operator=(const RenderStateScope&) = delete;

  const RenderState& base() const { return m_base; }
  void use(const RenderState& block);

private:
  RenderStateTracker* m_tracker;
  OnItsOwn m_onItsOwn;
  RenderState m_base;
};

// For a change that outlives its caller (the depth convention a step switches to and back): the
// state the running step's tracker holds, or the context's read back outside any step.
RenderState currentRenderState();
// Puts the block on the context through the running step's tracker, or directly outside any step;
// framebuffer bindings are left as they are, as in a scope.
void useRenderState(const RenderState& block);

}  // namespace pryden
