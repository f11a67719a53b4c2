#pragma once

#include "host/threads/C4DThread.h"
#include "plugin/finalrender/C4dRenderTarget.h"

namespace pryden {

// A host thread that stops one kind of render, so that whoever asks (a message handler on the main
// thread) does not wait for the host to stop it. C4dRenderUtils::abortRendering starts it and hands
// it to RenderAbortThreads, which frees it once Main has returned.
class RenderAbortExecutorThread final : public kvhost::C4DThread {
public:
  explicit RenderAbortExecutorThread(C4dRenderTarget target) : m_target(target) {}
  ~RenderAbortExecutorThread() override;

  // When the target's render still runs: the host's stop call (1000, the target's stop flag, 0). A
  // render that ended meanwhile is left alone; a target without a stop flag warns "Unable to find
  // render-abort flag for target: <name>".
  void Main() override;
  const char* GetThreadName() override { return "RenderAbortExecutorThread"; }

  C4dRenderTarget target() const { return m_target; }

private:
  const C4dRenderTarget m_target;
};

}  // namespace pryden
