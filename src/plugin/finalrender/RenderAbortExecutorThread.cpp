#include "plugin/finalrender/RenderAbortExecutorThread.h"

#include "host/render/RenderDriver.h"
#include "logging/Log.h"
#include "plugin/finalrender/C4dRenderUtils.h"

namespace pryden {

// The thread is ended here, before the target goes, as the host's thread class asks of its users.
RenderAbortExecutorThread::~RenderAbortExecutorThread() {
  End(true);
}

void RenderAbortExecutorThread::Main() {
  if (!C4dRenderUtils::isRendering(m_target)) {
    return;
  }
  kvhost::Int32 flag = 0;
  if (!C4dRenderUtils::findRenderAbortFlag(m_target, flag)) {
    LOG(WARNING) << "Unable to find render-abort flag for target: " << C4dRenderUtils::toString(m_target);
    return;
  }
  kvhost::StopRendering(kvhost::kStopRenderingMessage, flag, 0);
}

}  // namespace pryden
