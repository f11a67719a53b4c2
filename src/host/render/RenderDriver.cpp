/*
 * Renders frames by leading the video posts of the render data through nested opening and closing
 * steps on a host thread, with a plain grey fill as the image. The driver checks the request,
 * works out the frame list and copies the document unless the editor view asks, then Render
 * appends each frame and call to the RenderRun. StopRendering reaches a running render through a
 * registry guarded by a mutex, where RunningRenderScope lists the render's thread for as long as
 * it runs.
 */
#include "host/render/RenderDriver.h"

#include <algorithm>
#include <mutex>

#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseTag.h"
#include "host/nodes/InstanceObject.h"
#include "host/nodes/NodeTypes.h"
#include "host/nodes/RenderData.h"
#include "host/plugins/VideoPostData.h"
#include "host/services/HostFacts.h"
#include "host/threads/BaseThread.h"
#include "host/threads/HostThread.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

struct RunningRender {
  Int32 stopFlag = 0;
  BaseThread* thread = nullptr;
};

// The mutex guards both lists. Stop calls pile up until reset, while a running entry lives exactly
// as long as its RunningRenderScope.
struct Registry {
  std::mutex mutex;
  std::vector<StopCall> stops;
  std::vector<RunningRender> running;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// Outermost step first; renderFrame closes the steps by walking this backwards. The frame sequence
// step is not here because runAll opens and closes it once around all frames.
constexpr Int32 kOpenOrder[] = {kVideoPostFrame, kVideoPostSubFrame, kVideoPostRender, kVideoPostInner};

constexpr Int32 kRenderModeOff = 1;

// The texture tags are read from the source, so an instance carries the tags of the object it
// references, in their order there.
FrameObject frameObjectOf(BaseObject* source, BaseObject* instance, const Matrix& motionMatrix) {
  FrameObject object(source, instance, motionMatrix);
  for (BaseTag* tag = source->GetFirstTag(); tag != nullptr; tag = tag->GetNext()) {
    if (tag->GetType() == kTagTexture) {
      object.addTextureTag(tag);
    }
  }
  return object;
}

// The frame's objects as the host's renderer holds them: the polygon objects that render, in the
// hierarchy's order (a generator through its cache, a deformed object through its deform cache),
// each at its global matrix; an instance object adds the object it references, produced by it, at
// the instance's global matrix. An object whose render mode is off is left out with its children.
void collectFrameObjects(BaseObject* first, const BaseDocument* document, VolumeData& volume) {
  for (BaseObject* object = first; object != nullptr; object = object->GetNext()) {
    // Skipping here, before the descent at the loop's end, is what drops the children too; the
    // siblings are still visited.
    if (object->GetRenderMode() == kRenderModeOff) {
      continue;
    }
    // The deform cache wins over the cache, and either one replaces the object itself, so a
    // deformed polygon object is added once, in its deformed form.
    if (object->GetDeformCache() != nullptr) {
      collectFrameObjects(object->GetDeformCache(), document, volume);
    } else if (object->GetCache() != nullptr) {
      collectFrameObjects(object->GetCache(), document, volume);
    } else if (object->GetType() == kObjectInstance) {
      auto* target = static_cast<BaseObject*>(object->GetDataInstance()->GetLink(kInstanceLink, document, kObjectBase));
      // An instance with no valid link adds nothing. Only the linked object itself is added, not
      // its children or caches.
      if (target != nullptr) {
        volume.addObject(frameObjectOf(target, object, object->GetMg()));
      }
    } else if (object->IsInstanceOf(kObjectPolygon)) {
      volume.addObject(frameObjectOf(object, nullptr, object->GetMg()));
    }
    collectFrameObjects(object->GetDown(), document, volume);
  }
}

// One render on the render thread.
class Render {
public:
  Render(const RenderRequest& request, RenderRun& run, BaseDocument* document, RenderData* settings,
         std::vector<Int32> frames, Int32 width, Int32 height)
      : m_request(request), m_run(run), m_document(document), m_frames(std::move(frames)),
        m_width(width), m_height(height) {
    for (BaseVideoPost* vp = settings->GetFirstVideoPost(); vp != nullptr; vp = vp->GetNext()) {
      m_videoPosts.push_back(vp);
    }
    m_flags = request.editorView ? kRenderFlagNoDocumentClone : kRenderFlagExternal;
    if (request.showErrors) {
      m_flags |= kRenderFlagShowErrors;
    }
  }

  void run(BaseThread& thread) {
    m_thread = &thread;
    m_volume.setRenderThread(&thread);
    // The region's last column and row are inclusive: 1920 by 1080 gives 0, 0, 1919, 1079.
    m_volume.setRenderParameters({m_width, m_height, {0, 0, m_width - 1, m_height - 1}});
    m_run.result = runAll();
    // These are read after runAll however it ended, so a broken or failed render still reports its
    // error, progress and skips.
    m_run.errorCode = m_error;
    m_run.progress = m_volume.progress();
    m_run.skips = m_volume.skipCount();
  }

private:
  // The first result other than OK ends the run at once, and no further steps are sent, closing
  // ones included. The opening call carries frame 0, the closing one the last frame rendered.
  Int32 runAll() {
    if (Int32 r = stepAll(kVideoPostFrameSequence, true, 0, nullptr); r != kRenderResultOk) {
      return r;
    }
    for (Int32 frame : m_frames) {
      if (Int32 r = renderFrame(frame); r != kRenderResultOk) {
        return r;
      }
    }
    return stepAll(kVideoPostFrameSequence, false, m_frames.empty() ? 0 : m_frames.back(), nullptr);
  }

  Int32 renderFrame(Int32 frame) {
    // The editor view works on the caller's own document, so its time must stay as it is. For the
    // others, a rate below 1 counts as 1.
    if (!m_request.editorView) {
      m_document->SetTime(BaseTime(frame, std::max<Int32>(m_document->GetFps(), 1)));
    }
    m_volume.startFrame();
    m_volume.clearObjects();
    collectFrameObjects(m_document->GetFirstObject(), m_document, m_volume);
    auto object = std::make_unique<RenderObject>(m_width, m_height);
    RenderObject* render = object.get();
    // The run takes ownership before any video post is called, so a frame that fails is still in
    // the result. The raw pointer stays valid when the vector grows, because the render object has
    // its own allocation.
    m_run.frames.emplace_back(frame, std::move(object));
    for (BaseVideoPost* vp : m_videoPosts) {
      RenderCall call{RenderCall::Kind::Allocate, vp->GetType(), frame, 0, false, m_flags, kRenderResultOk,
                      m_document, GeGetCurrentThread() == m_thread};
      if (!proceed(call)) {
        return kRenderResultUserBreak;
      }
      auto* data = dynamic_cast<VideoPostData*>(vp->GetNodeData());
      // A video post without plug-in data counts as OK and is still recorded.
      call.result = data ? data->AllocateBuffers(vp, render, m_document) : kRenderResultOk;
      m_run.calls.push_back(call);
      if (call.result != kRenderResultOk) {
        return call.result;
      }
    }
    // A video post may have allocated the RGBA buffer itself; otherwise one is made here, since
    // the grey fill dereferences it.
    if (render->GetBuffer(kVPBufferRgba, 0) == nullptr) {
      render->AllocateBuffer(kVPBufferRgba, 0, 32, true);
    }
    for (Int32 step : kOpenOrder) {
      if (Int32 r = stepAll(step, true, frame, render); r != kRenderResultOk) {
        return r;
      }
    }
    // The fill comes after all opening steps and before the first closing step, so a closing step
    // finds the image in place and can change it.
    if (!m_volume.skippedThisFrame()) {
      fillGrey(*render->GetBuffer(kVPBufferRgba, 0));
    }
    for (auto step = std::rbegin(kOpenOrder); step != std::rend(kOpenOrder); ++step) {
      if (Int32 r = stepAll(*step, false, frame, render); r != kRenderResultOk) {
        return r;
      }
    }
    return kRenderResultOk;
  }

  // One prepared line is written to every row. With four channels, two pixels take eight floats,
  // of which indices 3 and 7 become 1.0 so that alpha is opaque.
  void fillGrey(VPBuffer& buffer) const {
    std::vector<Float32> line(static_cast<std::size_t>(buffer.GetBw()) * buffer.channels(), 0.5f);
    if (buffer.channels() == 4) {
      for (std::size_t i = 3; i < line.size(); i += 4) {
        line[i] = 1.0f;
      }
    }
    for (Int32 y = 0; y < buffer.GetBh(); ++y) {
      buffer.SetLine(0, y, buffer.GetBw(), line.data(), 32, false);
    }
  }

  // The break test at each call's head: a break raised during the call before (by the stop call,
  // or by a test) ends the render before the next video post hears of a step it will not finish.
  bool proceed(const RenderCall& call) {
    if (m_thread->TestBreak()) {
      LOG(INFO) << "[Host] the render was asked to break before frame " << call.frame << ", step " << call.step;
      return false;
    }
    // The hook runs after the break test, so a break it raises takes effect at the next call, not
    // this one.
    if (m_request.beforeCall) {
      m_request.beforeCall(call);
    }
    return true;
  }

  // Calls every video post in list order for one step. All of them share the same error variable
  // and volume data, and a call is recorded only once its result is known, so one prevented by a
  // break does not appear.
  Int32 stepAll(Int32 step, bool open, Int32 frame, RenderObject* render) {
    for (BaseVideoPost* vp : m_videoPosts) {
      RenderCall call{RenderCall::Kind::Execute, vp->GetType(), frame, step, open, m_flags, kRenderResultOk,
                      m_document, GeGetCurrentThread() == m_thread};
      if (!proceed(call)) {
        return kRenderResultUserBreak;
      }
      VideoPostStruct vps{step, open, m_flags, &m_error, &m_volume, m_document, m_thread, render};
      auto* data = dynamic_cast<VideoPostData*>(vp->GetNodeData());
      call.result = data ? data->Execute(vp, &vps) : kRenderResultOk;
      m_run.calls.push_back(call);
      if (call.result != kRenderResultOk) {
        return call.result;
      }
    }
    return kRenderResultOk;
  }

  // Held by reference, as is the run, so both must outlive this object.
  const RenderRequest& m_request;
  RenderRun& m_run;
  BaseDocument* m_document;
  std::vector<Int32> m_frames;
  Int32 m_width;
  Int32 m_height;
  Int32 m_flags = 0;
  Int32 m_error = 0;
  std::vector<BaseVideoPost*> m_videoPosts;
  VolumeData m_volume;
  BaseThread* m_thread = nullptr;
};

RenderRun refused(RenderRun run, const std::string& reason) {
  LOG(WARNING) << "[Host] render refused: " << reason;
  run.result = kRenderNotStarted;
  run.refusal = reason;
  return run;
}

}  // namespace

void StopRendering(Int32 message, Int32 flag, Int32 value) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Every call is recorded, even one with another message or with no render to stop.
  r.stops.push_back({message, flag, value});
  if (message != kStopRenderingMessage) {
    return;
  }
  for (const RunningRender& running : r.running) {
    // Flags are compared as bits, so one call may break several renders. The lock is held
    // meanwhile, and a scope needs it to unlist its thread, so a listed thread cannot go away
    // during requestBreak.
    if ((running.stopFlag & flag) != 0) {
      running.thread->requestBreak();
    }
  }
}

RunningRenderScope::RunningRenderScope(Int32 stopFlag, BaseThread& thread) : m_thread(thread) {
  std::lock_guard lock(registry().mutex);
  registry().running.push_back({stopFlag, &thread});
}

RunningRenderScope::~RunningRenderScope() {
  std::lock_guard lock(registry().mutex);
  auto& running = registry().running;
  // The thread's address identifies the entry, as two renders may share a stop flag.
  running.erase(std::remove_if(running.begin(), running.end(),
                               [&](const RunningRender& r) { return r.thread == &m_thread; }),
                running.end());
}

RenderRun RenderDriver::render(const RenderRequest& request) {
  RenderRun run;
  run.source = request.document;
  if (request.document == nullptr) {
    return refused(std::move(run), "no document");
  }
  RenderData* settings = request.document->GetActiveRenderData();
  if (settings == nullptr) {
    return refused(std::move(run), "the document has no active render data");
  }
  const BaseContainer& data = *settings->GetDataInstance();
  const Int32 width = data.GetInt32(kRenderDataXResolution);
  const Int32 height = data.GetInt32(kRenderDataYResolution);
  if (width < 1 || height < 1) {
    return refused(std::move(run), "the render data has no resolution (" + std::to_string(width) + " x " +
                                       std::to_string(height) + ")");
  }
  const Float fps = std::max<Int32>(request.document->GetFps(), 1);
  const Int32 current = request.document->GetTime().GetFrame(fps);
  Int32 first = current;
  Int32 last = current;
  // The editor view takes the current frame even if the request names a range; next comes the
  // request's range, then the render data's sequence, and failing these the current frame.
  if (request.editorView) {
    // The editor view renders what it shows.
  } else if (request.frames) {
    first = request.frames->first;
    last = request.frames->second;
  } else if (data.GetInt32(kRenderDataFrameSequence) != 0) {
    first = data.GetTime(kRenderDataFrameFrom).GetFrame(fps);
    last = data.GetTime(kRenderDataFrameTo).GetFrame(fps);
  }
  if (last < first) {
    return refused(std::move(run), "the frame range ends at " + std::to_string(last) + ", before its start " +
                                       std::to_string(first));
  }
  const Int32 step = std::max<Int32>(data.GetInt32(kRenderDataFrameStep, 1), 1);
  std::vector<Int32> frames;
  // The counter is 64 bits wide so that stepping past a last frame near the 32-bit limit cannot
  // overflow. Frames 0 to 10 with step 4 give 0, 4 and 8.
  for (Int64 frame = first; frame <= last; frame += step) {
    frames.push_back(static_cast<Int32>(frame));
  }

  BaseDocument* document = request.document;
  BaseDocument* copy = nullptr;
  // Stepping through the frames sets the document's time, so it is done on a copy. The settings
  // are then fetched again from the copy, so that the video posts called belong to the document
  // being rendered.
  if (!request.editorView) {
    copy = static_cast<BaseDocument*>(request.document->GetClone(0));
    if (copy == nullptr) {
      return refused(std::move(run), "the document could not be copied");
    }
    copy->setCloneSource(request.document);
    document = copy;
    settings = copy->GetActiveRenderData();
  }
  run.rendered = document;

  const Int32 kind = request.editorView ? kRunningEditorRendering : kRunningExternalRendering;
  const Int32 stopFlag = request.editorView ? kStopEditorView : kStopPictureViewer;
  HostFacts::instance().setRunning(kind, true);
  Render render(request, run, document, settings, std::move(frames), width, height);
  HostThread::run("Render", [&](BaseThread& thread) {
    // Listed before the first call to a video post, so a stop request made from within one already
    // finds this render.
    const RunningRenderScope listed(stopFlag, thread);
    render.run(thread);
  });
  HostFacts::instance().setRunning(kind, false);
  // Freed only after the thread's work, because the video posts and the collected frame objects
  // point into the copy.
  if (copy != nullptr) {
    BaseDocument::Free(copy);
  }
  LOG(INFO) << "[Host] render of " << run.frames.size() << " frame(s) ended with " << run.result;
  return run;
}

// Returns a copy taken under the lock, so the caller can read it while further stops arrive.
std::vector<StopCall> RenderDriver::stopCalls() {
  std::lock_guard lock(registry().mutex);
  return registry().stops;
}

void RenderDriver::reset() {
  std::lock_guard lock(registry().mutex);
  // The running list is left alone: its entries belong to live scopes, and a render stays
  // stoppable across a reset.
  registry().stops.clear();
}

}  // namespace kvhost
