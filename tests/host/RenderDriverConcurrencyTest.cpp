/*
 * Runs whole renders through RenderDriver and compares what a recording video post was called with
 * against the expected step sequence. The fixture registers that video post, attaches it to render
 * settings of 4 by 2 pixels over frames 1 to 3, and points the global `script` at its own Script.
 * During a render the plugin appends to `script->seen` and takes its answers from the scripted
 * fields, so a test fills those in before RenderDriver::render and reads the record once it has
 * returned. The last test covers requests that are refused before any plugin call.
 */
#include "host/render/RenderDriver.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/InstanceObject.h"
#include "host/plugins/Registration.h"
#include "host/plugins/VideoPostData.h"
#include "host/render/VolumeData.h"
#include "host/services/HostFacts.h"
#include "host/threads/BaseThread.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using namespace fixtures;

constexpr Int32 kRecordingVideoPost = 1090001;

// What the recording video post saw of one call.
struct Seen {
  std::string what;  // "alloc" or the step and "open"/"close", with the frame
  Int32 renderFlags = 0;
  bool externalRunning = false;
  bool editorRunning = false;
  bool onMainThread = false;
  bool threadBreak = false;
  const BaseDocument* document = nullptr;
  const BaseDocument* cloneSource = nullptr;
};

// A video post that writes down every call and answers what the test scripted for one call.
struct Script {
  // Guards the recorded vectors while plugin calls append to them, since a picture viewer render
  // makes those calls off the main thread. The tests read and clear the vectors without it, so
  // they must do that only between renders.
  std::mutex mutex;
  std::vector<Seen> seen;
  // Has the form of the key built in note(), frame included for a step, and must match it exactly.
  // The same form applies to `stopAt`.
  std::string failAt;  // the call to answer `failWith` at
  Int32 failWith = kRenderResultOk;
  std::string stopAt;  // the call at which to make the stop call
  Int32 stopFlag = 0;
  bool skipHostRender = false;  // skip the host's own render at RENDER's open
  // The frame's objects at INNER's open: the source's name, "<" and the instance's name when an
  // instance made it, and the number of its texture tags.
  std::vector<std::string> frameObjects;
  std::vector<Vector> frameOffsets;
};
// Registration takes a plain function without any context argument, so plugin instances reach the
// current test's script through this pointer. It is valid only between SetUp and TearDown.
Script* script = nullptr;

// An unlisted step still gets a readable text with its number, so an unexpected call shows up in
// the compared sequence instead of being lost.
std::string stepName(Int32 step) {
  switch (step) {
    case kVideoPostFrameSequence: return "sequence";
    case kVideoPostFrame: return "frame";
    case kVideoPostSubFrame: return "subframe";
    case kVideoPostRender: return "render";
    case kVideoPostInner: return "inner";
    default: return "step " + std::to_string(step);
  }
}

class RecordingVideoPost : public VideoPostData {
public:
  static NodeData* alloc() { return new RecordingVideoPost; }

  // Requests a named buffer that the tests can later look for in each frame's render object. The
  // call is handed no render flags, so 0 is recorded; assertions on flags therefore skip entries
  // that begin with "alloc".
  Int32 AllocateBuffers(BaseVideoPost*, RenderObject* render, BaseDocument* document) override {
    render->AllocateNamedBuffer(kVPBufferNamed, "Pass", 16, true);
    return note("alloc " + std::to_string(document->GetTime().GetFrame(document->GetFps())), 0, document);
  }

  Int32 Execute(BaseVideoPost*, VideoPostStruct* vps) override {
    // Asks for the skip once per rendered frame, at RENDER's opening call. The editor view test
    // renders a single frame and so expects `run.skips` to be 1.
    if (script->skipHostRender && vps->step == kVideoPostRender && vps->open) {
      vps->vd->SkipRenderProcess();
    }
    if (vps->step == kVideoPostInner && vps->open) {
      // The lock must end with this block: note() below takes the same mutex, which is not
      // recursive, and would deadlock if it were still held.
      std::lock_guard lock(script->mutex);
      // Starting afresh at each frame means that after a render of several frames the lists
      // describe the last one only.
      script->frameObjects.clear();
      script->frameOffsets.clear();
      for (Int32 i = 0; i < vps->vd->GetObjCount(); ++i) {
        const FrameObject* object = vps->vd->GetObj(i);
        std::string text = object->GetSourceObject()->GetName().utf8();
        if (object->GetInstanceObject() != nullptr) {
          text += " < " + object->GetInstanceObject()->GetName().utf8();
        }
        // The tag count follows the name, so an object with two texture tags reads "Floor 2" and a
        // box made by an instance reads "Box < Copy 0".
        script->frameObjects.push_back(text + " " + std::to_string(object->GetTextureCount()));
        script->frameOffsets.push_back(object->GetMotionMatrix().off);
      }
    }
    return note(stepName(vps->step) + (vps->open ? " open" : " close"), vps->renderFlags, vps->doc,
                vps->thread);
  }

private:
  Int32 note(const std::string& what, Int32 flags, BaseDocument* document, BaseThread* thread = nullptr) {
    // The state is captured before the scripted stop below, so a call that stops the render is
    // recorded with the state it was entered in, not with the effect of its own stop.
    Seen seen{what,
              flags,
              CheckIsRunning(kRunningExternalRendering) != 0,
              CheckIsRunning(kRunningEditorRendering) != 0,
              IsMainThread() != 0,
              thread != nullptr && thread->TestBreak() != 0,
              document,
              document->cloneSource()};
    // Held until the function returns, StopRendering included, so that call must not lead back
    // into note() on the same thread.
    std::lock_guard lock(script->mutex);
    script->seen.push_back(seen);
    // Step names repeat in each frame, so the frame is appended: "render open" in frame 2 becomes
    // "render open@2". Allocation texts already end in their frame and stay as they are, for
    // example "alloc 2".
    const std::string key = what + (what.rfind("alloc", 0) == 0 ? "" : "@" + std::to_string(frameOf(document)));
    if (key == script->stopAt) {
      // The stop arrives while the render is in the middle of this plugin call. Unless `failAt`
      // names the same call, the answer below is still OK, so it is the stop and not the answer
      // that has to end the render.
      StopRendering(kStopRenderingMessage, script->stopFlag, 0);
    }
    return key == script->failAt ? script->failWith : kRenderResultOk;
  }
  static Int32 frameOf(BaseDocument* document) { return document->GetTime().GetFrame(document->GetFps()); }
};

class RenderDriverTest : public test::HostTest {
protected:
  void SetUp() override {
    test::HostTest::SetUp();
    // Must be set before any render, because the plugin dereferences the pointer without a null
    // check.
    script = &m_script;
    // Declares the thread running the test to be the host's main thread, which gives the
    // `onMainThread` record its meaning.
    HostFacts::instance().setMainThread(std::this_thread::get_id());
    ASSERT_TRUE(RegisterVideoPost(kRecordingVideoPost, "Recorder", 0, &RecordingVideoPost::alloc, "", 0, 0));
    RenderData* settings = m_doc.addRenderData("Final");
    settings->GetDataInstance()->SetInt32(kRenderDataXResolution, 4);
    settings->GetDataInstance()->SetInt32(kRenderDataYResolution, 2);
    settings->GetDataInstance()->SetInt32(kRenderDataFrameSequence, 1);
    // The range is stored as times rather than frame numbers, so both ends are built with the
    // document's own frame rate. Both ends are rendered: 1 to 3 gives three frames.
    const Float fps = m_doc.document()->GetFps();
    settings->GetDataInstance()->SetTime(kRenderDataFrameFrom, BaseTime(1, fps));
    settings->GetDataInstance()->SetTime(kRenderDataFrameTo, BaseTime(3, fps));
    settings->InsertVideoPost(makeVideoPost(kRecordingVideoPost));
  }
  void TearDown() override {
    // Cleared because `m_script` dies with the fixture and must not stay reachable through the
    // global.
    script = nullptr;
    test::HostTest::TearDown();
  }
  // Reduces the record to the call names, so that order and completeness can be checked in one
  // comparison, apart from flags and thread state.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const Seen& seen : m_script.seen) {
      out.push_back(seen.what);
    }
    return out;
  }
  // Returns the live container of the active render settings, so a change made through it stays in
  // force for later renders in the same test.
  BaseContainer& settings() { return *m_doc.document()->GetActiveRenderData()->GetDataInstance(); }

  Script m_script;
  DocumentBuilder m_doc;
};

// The nine calls of one frame: buffers first, then the steps open from the outside in and close in
// reverse. "inner open" is the fifth entry, a position the failure test counts on.
std::vector<std::string> frameSteps(Int32 frame) {
  return {"alloc " + std::to_string(frame), "frame open", "subframe open", "render open", "inner open",
          "inner close", "render close", "subframe close", "frame close"};
}

TEST_F(RenderDriverTest, APictureViewerRenderStepsThroughEveryFrameOnTheRenderThreadOnACopy) {
  RenderRequest request;
  request.document = m_doc.document();
  request.showErrors = true;
  const RenderRun run = RenderDriver::render(request);
  EXPECT_EQ(run.result, kRenderResultOk);

  std::vector<std::string> expected = {"sequence open"};
  // The sequence step wraps all the frames, while allocation is repeated inside each of them,
  // giving 1 + 3 * 9 + 1 = 29 calls.
  for (Int32 frame = 1; frame <= 3; ++frame) {
    for (const std::string& step : frameSteps(frame)) {
      expected.push_back(step);
    }
  }
  expected.push_back("sequence close");
  EXPECT_EQ(calls(), expected);
  for (const Seen& seen : m_script.seen) {
    SCOPED_TRACE(seen.what);
    EXPECT_TRUE(seen.externalRunning);
    EXPECT_FALSE(seen.editorRunning);
    EXPECT_FALSE(seen.onMainThread);
    // The two checks belong together: the plugin must be given another document, and that document
    // must name the original as the source it was cloned from.
    EXPECT_NE(seen.document, m_doc.document());
    EXPECT_EQ(seen.cloneSource, m_doc.document());
    if (seen.what.rfind("alloc", 0) != 0) {
      EXPECT_EQ(seen.renderFlags, kRenderFlagExternal | kRenderFlagShowErrors);
    }
  }
  EXPECT_FALSE(CheckIsRunning(kRunningExternalRendering));
  // The original's own time is its own: the copy moved through the frames.
  EXPECT_EQ(m_doc.document()->GetTime().GetFrame(m_doc.document()->GetFps()), 0);

  // Every frame got its own render object: the video post's named buffer and the host's RGBA one,
  // filled with the host's grey as no video post skipped the host's render.
  ASSERT_EQ(run.frames.size(), 3u);
  for (const auto& [frame, render] : run.frames) {
    SCOPED_TRACE(frame);
    EXPECT_NE(render->GetBuffer(kVPBufferNamed, 1), nullptr);
    const VPBuffer* rgba = render->GetBuffer(kVPBufferRgba, 0);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->GetBw(), 4);
    EXPECT_EQ(rgba->GetBh(), 2);
    // In a picture of 4 by 2, (3, 1) is the last pixel, so this also shows that the fill reached
    // the far corner.
    EXPECT_EQ(rgba->pixel(3, 1), (std::vector<Float32>{0.5f, 0.5f, 0.5f, 1.0f}));
  }
  // The list is indexed from 0 and pairs each render object with its frame number, so index 2
  // holds frame 3.
  EXPECT_EQ(run.frames[2].first, 3);
}

// Failing in frame 2 shows that an earlier frame completes normally. After the failure none of the
// open steps receives its closing call, not even the sequence, which leaves 1 + 9 + 5 = 15 calls.
TEST_F(RenderDriverTest, TheFirstAnswerOtherThanOkEndsTheRenderWithIt) {
  m_script.failAt = "inner open@2";
  m_script.failWith = kRenderResultAssetMissing;
  RenderRequest request;
  request.document = m_doc.document();
  const RenderRun run = RenderDriver::render(request);
  EXPECT_EQ(run.result, kRenderResultAssetMissing);
  std::vector<std::string> expected = {"sequence open"};
  for (const std::string& step : frameSteps(1)) {
    expected.push_back(step);
  }
  const std::vector<std::string> second = frameSteps(2);
  expected.insert(expected.end(), second.begin(), second.begin() + 5);  // up to INNER's open, nothing after
  EXPECT_EQ(calls(), expected);
  EXPECT_FALSE(CheckIsRunning(kRunningExternalRendering));
}

TEST_F(RenderDriverTest, ABreakAtAChosenStepIsSeenByTheRenderThreadAndEndsTheRenderAfterIt) {
  RenderRequest request;
  request.document = m_doc.document();
  // The hook runs on the thread that is about to make the plugin call, so GeGetCurrentThread() is
  // the render thread here. The break is already set when the video post is entered, yet that call
  // still takes place and is the last one.
  request.beforeCall = [](const RenderCall& call) {
    if (call.frame == 2 && call.step == kVideoPostRender && call.open) {
      GeGetCurrentThread()->requestBreak();
    }
  };
  const RenderRun run = RenderDriver::render(request);
  EXPECT_EQ(run.result, kRenderResultUserBreak);
  ASSERT_FALSE(m_script.seen.empty());
  EXPECT_EQ(m_script.seen.back().what, "render open");
  EXPECT_TRUE(m_script.seen.back().threadBreak);
  // The call just before, "subframe open", must not have seen the break; otherwise it would have
  // been raised too early.
  EXPECT_FALSE(m_script.seen[m_script.seen.size() - 2].threadBreak);
  ASSERT_FALSE(run.calls.empty());
  EXPECT_TRUE(run.calls.back().onRenderThread);
}

TEST_F(RenderDriverTest, TheStopCallEndsARenderOfItsKindOnly) {
  struct Case {
    Int32 flag;
    Int32 result;
  };
  // This is a picture viewer render, so only the first flag may end it. The other two calls are
  // logged all the same, but the render runs on to an OK result.
  for (const Case c : {Case{kStopPictureViewer, kRenderResultUserBreak}, Case{kStopEditorView, kRenderResultOk},
                       Case{kStopMaterialPreview, kRenderResultOk}}) {
    SCOPED_TRACE(c.flag);
    // One Script serves all the cases, so the record of the previous case has to go before the
    // last entry can be judged.
    m_script.seen.clear();
    m_script.stopAt = "subframe open@2";
    m_script.stopFlag = c.flag;
    RenderRequest request;
    request.document = m_doc.document();
    const RenderRun run = RenderDriver::render(request);
    EXPECT_EQ(run.result, c.result);
    if (c.result == kRenderResultUserBreak) {
      EXPECT_EQ(m_script.seen.back().what, "subframe open");
    }
    ASSERT_FALSE(RenderDriver::stopCalls().empty());
    // The log is reached through a static function and grows with each case, so only its newest
    // entry is compared.
    const StopCall last = RenderDriver::stopCalls().back();
    EXPECT_EQ(last.message, kStopRenderingMessage);
    EXPECT_EQ(last.flag, c.flag);
    EXPECT_EQ(last.value, 0);
  }
  // A stop call with no render running stops nothing later on.
  m_script.stopAt.clear();
  m_script.seen.clear();
  // With `stopAt` cleared, the plugin will not stop the next render itself; a break there could
  // only come from this earlier call being remembered.
  StopRendering(kStopRenderingMessage, kStopPictureViewer, 0);
  RenderRequest request;
  request.document = m_doc.document();
  EXPECT_EQ(RenderDriver::render(request).result, kRenderResultOk);
}

TEST_F(RenderDriverTest, AnEditorViewRenderWorksOnTheDocumentItselfAtItsCurrentFrame) {
  // Frame 5 lies outside the range of 1 to 3 in the settings, so seeing it proves that the current
  // time was used and the range ignored.
  m_doc.document()->SetTime(BaseTime(5, m_doc.document()->GetFps()));
  m_script.skipHostRender = true;
  RenderRequest request;
  request.document = m_doc.document();
  request.editorView = true;
  const RenderRun run = RenderDriver::render(request);
  EXPECT_EQ(run.result, kRenderResultOk);
  std::vector<std::string> expected = {"sequence open"};
  for (const std::string& step : frameSteps(5)) {
    expected.push_back(step);
  }
  expected.push_back("sequence close");
  EXPECT_EQ(calls(), expected);
  for (const Seen& seen : m_script.seen) {
    SCOPED_TRACE(seen.what);
    EXPECT_EQ(seen.document, m_doc.document());
    EXPECT_EQ(seen.cloneSource, nullptr);
    EXPECT_TRUE(seen.editorRunning);
    EXPECT_FALSE(seen.externalRunning);
    if (seen.what.rfind("alloc", 0) != 0) {
      EXPECT_EQ(seen.renderFlags, kRenderFlagNoDocumentClone);
    }
  }
  EXPECT_FALSE(CheckIsRunning(kRunningEditorRendering));
  // The video post skipped the host's own render, so the RGBA buffer holds no grey.
  EXPECT_EQ(run.skips, 1);
  ASSERT_EQ(run.frames.size(), 1u);
  EXPECT_EQ(run.frames[0].second->GetBuffer(kVPBufferRgba, 0)->pixel(0, 0), (std::vector<Float32>{0, 0, 0, 0}));
}

// Hidden objects and their children must drop out, a generator is represented by its polygon
// cache, and an instance yields its linked object again. Group has no polygons and adds no entry,
// but its matrix still counts.
TEST_F(RenderDriverTest, TheFramesObjectsAreThePolygonObjectsThatRenderAtTheirGlobalMatrices) {
  const std::vector<Vector> points = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)};
  // A polygon has four point indices; repeating the third one makes it a triangle.
  const std::vector<CPolygon> triangle = {CPolygon{0, 1, 2, 2}};
  BaseMaterial* material = m_doc.addMaterial(kMaterialStandard, "Mat");
  PolygonObject* floor = m_doc.addPolygonObject("Floor", points, triangle);
  m_doc.addTextureTag(*floor, material);
  m_doc.addTextureTag(*floor, material, "Top");
  BaseObject* group = m_doc.addObject(kObjectBase, "Group");
  group->SetMl(Matrix(Vector(10, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  PolygonObject* box = m_doc.addPolygonObject("Box", points, triangle, group);
  box->SetMl(Matrix(Vector(0, 5, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  BaseObject* off = m_doc.addPolygonObject("Off", points, triangle);
  // BelowOff sets no mode of its own, so its absence from the result shows that it follows its
  // parent.
  off->SetRenderMode(1);
  m_doc.addPolygonObject("BelowOff", points, triangle, off);
  BaseObject* sphere = m_doc.addObject(kObjectSphere, "Sphere");
  m_doc.setPolygonCache(*sphere, "Sphere Cache", points, triangle);
  BaseObject* copy = m_doc.addObject(kObjectInstance, "Copy");
  copy->GetDataInstance()->SetLink(kInstanceLink, box);
  copy->SetMl(Matrix(Vector(0, 0, 7), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));

  RenderRequest request;
  request.document = m_doc.document();
  request.editorView = true;
  ASSERT_EQ(RenderDriver::render(request).result, kRenderResultOk);
  EXPECT_EQ(m_script.frameObjects,
            (std::vector<std::string>{"Floor 2", "Box 0", "Sphere Cache 0", "Box < Copy 0"}));
  // Box sits at (0, 5, 0) below Group at (10, 0, 0), which gives (10, 5, 0) globally. The
  // instance's entry uses the position of Copy, (0, 0, 7), and not that of the box it links to.
  EXPECT_EQ(m_script.frameOffsets,
            (std::vector<Vector>{Vector(0, 0, 0), Vector(10, 5, 0), Vector(0, 0, 0), Vector(0, 0, 7)}));
}

TEST_F(RenderDriverTest, RendersItCannotStartAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    std::function<void(BaseContainer&, RenderRequest&)> change;
    // Only a part of the message, searched for both in the returned refusal and in the log.
    const char* reason;
  };
  const Case cases[] = {
      {"no resolution", [](BaseContainer& s, RenderRequest&) { s.SetInt32(kRenderDataXResolution, 0); },
       "no resolution"},
      {"a range ending before its start",
       [](BaseContainer&, RenderRequest& r) { r.frames = std::make_pair(4, 2); }, "before its start"},
      {"no document", [](BaseContainer&, RenderRequest& r) { r.document = nullptr; }, "no document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case sets the width to 0 in the live settings. Without this reset the later cases
    // would start from a missing resolution and could be refused for the wrong reason.
    settings().SetInt32(kRenderDataXResolution, 4);
    RenderRequest request;
    request.document = m_doc.document();
    // Applied after the request is filled in, so that a case can override the document.
    c.change(settings(), request);
    kalvo::test::LogCapture log;
    const RenderRun run = RenderDriver::render(request);
    EXPECT_EQ(run.result, kRenderNotStarted);
    EXPECT_NE(run.refusal.find(c.reason), std::string::npos) << run.refusal;
    EXPECT_TRUE(log.contains(c.reason)) << log.text();
    EXPECT_TRUE(m_script.seen.empty());
  }
}

}  // namespace
}  // namespace kvhost
