#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/render/RenderObject.h"
#include "host/render/VideoPostStruct.h"
#include "host/render/VolumeData.h"

namespace kvhost {

class BaseDocument;

// Render-data parameters the render reads besides the resolution (5008, 5009; the host's numbers):
// the frame sequence (0 the document's current frame, any other value the range 5017 .. 5018), the
// range's first and last frame (times), and the frame step (1 when absent or below 1).
inline constexpr Int32 kRenderDataFrameSequence = 5016;
inline constexpr Int32 kRenderDataFrameFrom = 5017;
inline constexpr Int32 kRenderDataFrameTo = 5018;
inline constexpr Int32 kRenderDataFrameStep = 5081;

// The host's stop call: StopRendering(kStopRenderingMessage, flag, 0) with the flag of the kind of
// render to stop (the host's numbers).
inline constexpr Int32 kStopRenderingMessage = 1000;
inline constexpr Int32 kStopEditorView = 2;
inline constexpr Int32 kStopMaterialPreview = 4;
inline constexpr Int32 kStopPictureViewer = 8;

// Records the call and, for message 1000, asks every running render of the flag's kind to break:
// it ends with USERBREAK at its next step. Safe from any thread (name ours).
void StopRendering(Int32 message, Int32 flag, Int32 value);

// Lists a render of one kind (its stop flag) while it runs on `thread`, so that the stop call of
// that kind breaks it: the final render, the editor view's render and the material preview (ours).
class RunningRenderScope {
public:
  RunningRenderScope(Int32 stopFlag, BaseThread& thread);
  ~RunningRenderScope();
  RunningRenderScope(const RunningRenderScope&) = delete;
  RunningRenderScope& operator=(const RunningRenderScope&) = delete;

private:
  BaseThread& m_thread;
};

// One call the render made (ours): a video post's buffer allocation or one Execute step.
struct RenderCall {
  enum class Kind { Allocate, Execute };
  Kind kind = Kind::Execute;
  Int32 videoPostType = 0;
  Int32 frame = 0;
  Int32 step = 0;
  bool open = false;
  Int32 renderFlags = 0;
  Int32 result = kRenderResultOk;
  const BaseDocument* document = nullptr;
  bool onRenderThread = false;
};

// What a render is asked to do (ours).
struct RenderRequest {
  BaseDocument* document = nullptr;
  // An editor-view render (running state 2, NODOCUMENTCLONE, the document itself, its current frame
  // only); otherwise a picture-viewer render (running state 3, EXTERNAL, on a copy of the document).
  bool editorView = false;
  bool showErrors = false;
  // First and last frame in place of the render data's (picture viewer only).
  std::optional<std::pair<Int32, Int32>> frames;
  // Called on the render thread before each call is made (tests: to break at a chosen step).
  std::function<void(const RenderCall&)> beforeCall;
};

// One stop call as it was made.
struct StopCall {
  Int32 message = 0;
  Int32 flag = 0;
  Int32 value = 0;
};

// What a render did (ours). `result` is the render's: OK, the first other answer of a video post,
// USERBREAK when it was stopped, or kRenderNotStarted when the request was refused (`refusal` says
// why; nothing was called).
inline constexpr Int32 kRenderNotStarted = -1;
struct RenderRun {
  Int32 result = kRenderResultOk;
  std::string refusal;
  Int32 errorCode = 0;  // the render's error code as the video posts left it
  std::vector<RenderCall> calls;
  // Every frame the render started, with its render object (its buffers as the frame left them).
  std::vector<std::pair<Int32, std::unique_ptr<RenderObject>>> frames;
  std::vector<RenderProgress> progress;
  Int32 skips = 0;  // SkipRenderProcess calls
  const BaseDocument* source = nullptr;    // the document the render was asked for
  const BaseDocument* rendered = nullptr;  // what the video posts got (a copy for the picture viewer; freed)
};

// The test host's stand-in for the host's render loop. It renders the document's active render
// data at its resolution (5008 × 5009) over its frames (above, at the document's frame rate):
// 1. refuses, logged, a document without active render data, a resolution below 1 × 1 and a range
//    whose last frame lies before its first;
// 2. sets the running state (3 picture viewer, 2 editor view) and runs the rest on a host thread of
//    its own named "Render", which the calling thread waits for;
// 3. a picture-viewer render works on a copy of the document (its cloneSource the original) with
//    the copy's time at each frame; an editor-view render on the document itself;
// 4. FRAMESEQUENCE opens once; per frame a new render object, every video post's AllocateBuffers in
//    list order, then the RGBA buffer (1, 0) at 32 bits when no video post made it; then FRAME >
//    SUBFRAME > RENDER > INNER each opened by every video post in list order; between INNER's open
//    and close the host's own render fills the RGBA buffer with grey 0.5 (alpha 1) unless a video
//    post skipped it for this frame; then the steps close innermost first; FRAMESEQUENCE closes last;
// 5. before each call it tests the render thread's break (raised by StopRendering or a test) and
//    ends with USERBREAK; the first answer other than OK ends it with that answer and no further
//    call;
// 6. clears the running state.
class RenderDriver {
public:
  static RenderRun render(const RenderRequest& request);
  // Every stop call since the last reset, in order.
  static std::vector<StopCall> stopCalls();
  static void reset();
};

}  // namespace kvhost
