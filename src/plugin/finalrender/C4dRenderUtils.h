#pragma once

#include <string>

#include "host/values/HostTypes.h"
#include "plugin/finalrender/C4dRenderTarget.h"

namespace kvhost {
struct VideoPostStruct;
}

// Which host renders run, and stopping them. Safe on any thread: they read the constant tables and
// the host's running state.
namespace pryden::C4dRenderUtils {

// The host's running check of the target; a target without a check warns "Unable to find
// render-running-check flag for target: <name>" and answers false.
bool isRendering(C4dRenderTarget target);
// A video post call of the editor view's render: the call carries NODOCUMENTCLONE (2) and the
// editor view renders. False for none.
bool isEditorViewRender(const kvhost::VideoPostStruct* call);
// The target's running-check kind and stop flag; false, `id` or `flag` untouched, for a target
// without one.
bool findRenderRunningFlag(C4dRenderTarget target, kvhost::Int32& id);
bool findRenderAbortFlag(C4dRenderTarget target, kvhost::Int32& flag);
// "EditorViewport", "RenderOutput", "MaterialPreview"; "Unknown C4dRenderTarget" for other values.
std::string toString(C4dRenderTarget target);
// Stops the target's render from a thread of its own (RenderAbortExecutorThread), so the caller does
// not wait for the host; only while a picture-viewer render runs. True when the thread started; the
// process-wide RenderAbortThreads list keeps it until it has finished. False, nothing started, when
// no picture-viewer render runs or the host refuses the thread (which is freed again).
bool abortRendering(C4dRenderTarget target);

}  // namespace pryden::C4dRenderUtils
