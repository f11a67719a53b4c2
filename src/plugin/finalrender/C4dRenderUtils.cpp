/*
 * Asks the host which renders run and starts the threads that stop them. Both lookups go through
 * one helper over the constant tables, and the running check decides whether an abort is attempted
 * at all.
 */
#include "plugin/finalrender/C4dRenderUtils.h"

#include <memory>

#include "host/render/VideoPostStruct.h"
#include "host/services/HostFacts.h"
#include "host/threads/C4DThread.h"
#include "logging/Log.h"
#include "plugin/finalrender/RenderAbortExecutorThread.h"
#include "plugin/finalrender/RenderAbortThreads.h"

namespace pryden::C4dRenderUtils {

namespace {

// Writes `value` on a hit only, which is what lets the public lookups leave the caller's variable
// untouched on a miss.
bool findIn(const std::map<C4dRenderTarget, kvhost::Int32>& table, C4dRenderTarget target, kvhost::Int32& value) {
  const auto found = table.find(target);
  if (found == table.end()) {
    return false;
  }
  value = found->second;
  return true;
}

}  // namespace

bool isRendering(C4dRenderTarget target) {
  kvhost::Int32 id = 0;
  if (!findRenderRunningFlag(target, id)) {
    LOG(WARNING) << "Unable to find render-running-check flag for target: " << toString(target);
    return false;
  }
  return kvhost::CheckIsRunning(id);
}

bool isEditorViewRender(const kvhost::VideoPostStruct* call) {
  // The null test has to come first, and the host is asked only when the flag bit is set.
  return call != nullptr && (call->renderFlags & kvhost::kRenderFlagNoDocumentClone) != 0 &&
         isRendering(C4dRenderTarget::EditorViewport);
}

bool findRenderRunningFlag(C4dRenderTarget target, kvhost::Int32& id) {
  return findIn(renderRunningChecks, target, id);
}

bool findRenderAbortFlag(C4dRenderTarget target, kvhost::Int32& flag) {
  return findIn(renderAbortFlags, target, flag);
}

std::string toString(C4dRenderTarget target) {
  switch (target) {
    case C4dRenderTarget::EditorViewport:
      return "EditorViewport";
    case C4dRenderTarget::RenderOutput:
      return "RenderOutput";
    case C4dRenderTarget::MaterialPreview:
      return "MaterialPreview";
  }
  // Reached only by a value cast from an integer outside the enumerators, such as 7.
  return "Unknown C4dRenderTarget";
}

bool abortRendering(C4dRenderTarget target) {
  if (!isRendering(C4dRenderTarget::RenderOutput)) {
    return false;
  }
  auto thread = std::make_unique<RenderAbortExecutorThread>(target);
  // On refusal the unique_ptr still owns the thread object and frees it on return; ownership moves
  // to the list only after a successful start.
  if (!thread->Start(kvhost::THREADMODE_ASYNC, kvhost::THREADPRIORITY_NORMAL)) {
    LOG(WARNING) << "[Render] the render-abort thread for " << toString(target) << " could not be started";
    return false;
  }
  RenderAbortThreads::keep(std::move(thread));
  return true;
}

}  // namespace pryden::C4dRenderUtils
