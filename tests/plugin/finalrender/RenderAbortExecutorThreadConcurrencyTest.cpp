/*
 * Checks that a running render can be stopped from inside by a separate thread. A test video post
 * runs on the render thread, asks for the stop and waits for the break to arrive, while the host
 * records the stop calls made by the abort thread. Other tests call Main directly, or look at how
 * started threads are held until they are freed. Results cross from the render thread to the test
 * through two atomics, which SetUp resets.
 */
#include "plugin/finalrender/RenderAbortExecutorThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/fixtures/DocumentBuilder.h"
#include "host/plugins/Registration.h"
#include "host/plugins/VideoPostData.h"
#include "host/render/RenderDriver.h"
#include "host/render/VideoPostStruct.h"
#include "host/services/HostFacts.h"
#include "host/threads/BaseThread.h"
#include "host/threads/C4DThread.h"
#include "plugin/finalrender/C4dRenderUtils.h"
#include "plugin/finalrender/FinalRenderRoom.h"
#include "plugin/finalrender/RenderAbortThreads.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

constexpr kvhost::Int32 kAbortingVideoPost = 1090311;

// What the test video post did on the render thread.
std::atomic<int> abortAnswers{-1};  // -1: not asked yet, else the answer of abortRendering
std::atomic<bool> sawBreak{false};

// At the first frame's INNER open it asks for the picture-viewer render to be stopped and, when a
// thread was started, waits (at most 30 s, so a broken stop fails instead of hanging) until its
// render thread is asked to break; the render then ends at its next step.
class AbortingVideoPost : public kvhost::VideoPostData {
public:
  static kvhost::NodeData* alloc() { return new AbortingVideoPost; }

  kvhost::Int32 Execute(kvhost::BaseVideoPost*, kvhost::VideoPostStruct* vps) override {
    // The check on abortAnswers makes the request happen once, even if the step is reached again.
    if (vps->step != kvhost::kVideoPostInner || !vps->open || abortAnswers != -1) {
      return kvhost::kRenderResultOk;
    }
    abortAnswers = C4dRenderUtils::abortRendering(C4dRenderTarget::RenderOutput) ? 1 : 0;
    // With no thread started nobody will ask for the break, and waiting would use up the full 30
    // seconds.
    if (abortAnswers == 0) {
      return kvhost::kRenderResultOk;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!vps->thread->TestBreak() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked again after the loop, because the loop also ends at the deadline; only a real break
    // may count.
    sawBreak = vps->thread->TestBreak() != 0;
    return kvhost::kRenderResultOk;
  }
};

class RenderAbortExecutorThreadTest : public test::PluginTest {
protected:
  // The atomics are globals and outlive a test, so a leftover answer would keep the video post
  // from asking again.
  void SetUp() override {
    abortAnswers = -1;
    sawBreak = false;
    ASSERT_TRUE(kvhost::RegisterVideoPost(kAbortingVideoPost, "Aborting", 0, &AbortingVideoPost::alloc, "", 0, 0));
    kvhost::RenderData* settings = doc.addRenderData("Final");
    settings->GetDataInstance()->SetInt32(kvhost::kRenderDataXResolution, 4);
    settings->GetDataInstance()->SetInt32(kvhost::kRenderDataYResolution, 2);
    // The video post is called only because it is part of the render settings, so this must come
    // before the render starts.
    settings->InsertVideoPost(kvhost::fixtures::makeVideoPost(kAbortingVideoPost));
  }
  void TearDown() override {
    // The room ends first, which must finish and free the threads, and only then is the count read
    // and the host taken down.
    FinalRenderRoom::end();
    EXPECT_EQ(RenderAbortThreads::heldCount(), 0u) << "the room's end leaves no thread behind";
    test::PluginTest::TearDown();
  }
  kvhost::RenderRun renderPictureViewer() {
    kvhost::RenderRequest request;
    request.document = doc.document();
    return host.renderFinal(request);
  }

  kvhost::fixtures::DocumentBuilder doc;
};

// Flag 8 is expected for the picture viewer's render and flag 4 for the material preview.
bool isStop(const kvhost::StopCall& call, kvhost::Int32 flag) {
  return call.message == 1000 && call.flag == flag && call.value == 0;
}

TEST_F(RenderAbortExecutorThreadTest, DuringAPictureViewerRenderAThreadStopsItAndTheRenderEndsAsABreak) {
  const kvhost::RenderRun run = renderPictureViewer();
  EXPECT_EQ(abortAnswers, 1) << "the thread started";
  EXPECT_TRUE(sawBreak);
  EXPECT_EQ(run.result, kvhost::kRenderResultUserBreak);
  const auto stops = kvhost::RenderDriver::stopCalls();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_TRUE(isStop(stops[0], 8)) << stops[0].message << ", " << stops[0].flag << ", " << stops[0].value;
  // The thread may still be held at this point, as a finished one is not freed until something
  // asks for it.
  EXPECT_LE(RenderAbortThreads::heldCount(), 1u);
}

TEST_F(RenderAbortExecutorThreadTest, AThreadTheHostRefusesIsFreedAndTheAnswerIsFalse) {
  kvhost::C4DThread::refuseStarts(true, "RenderAbortExecutorThread");
  const kvhost::RenderRun run = renderPictureViewer();
  EXPECT_EQ(abortAnswers, 0);
  EXPECT_EQ(RenderAbortThreads::heldCount(), 0u) << "nothing kept of a thread that never ran";
  EXPECT_TRUE(kvhost::RenderDriver::stopCalls().empty());
  EXPECT_FALSE(sawBreak);
  EXPECT_EQ(run.result, kvhost::kRenderResultOk) << "nothing stopped the render";
}

TEST_F(RenderAbortExecutorThreadTest, ARenderThatEndedBeforeMainIsLeftAlone) {
  // Main's own check decides, whenever the thread gets to run: here after the render's end.
  RenderAbortExecutorThread late(C4dRenderTarget::RenderOutput);
  // On and then off leaves the state of a render that has just ended. The thread object was made
  // before that, so its own check must read the state when Main runs.
  host.setRunning(kvhost::kRunningExternalRendering, true);
  host.setRunning(kvhost::kRunningExternalRendering, false);
  late.Main();
  EXPECT_TRUE(kvhost::RenderDriver::stopCalls().empty());

  RenderAbortExecutorThread inTime(C4dRenderTarget::MaterialPreview);
  host.setRunning(kvhost::kRunningMaterialPreview, true);
  inTime.Main();
  const auto stops = kvhost::RenderDriver::stopCalls();
  // One call in total also confirms that the late thread added none.
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_TRUE(isStop(stops[0], 4));
}

TEST_F(RenderAbortExecutorThreadTest, ThreadsThatFinishedAreFreedWhenTheNextIsKeptAndTheRestAtTheEnd) {
  host.setRunning(kvhost::kRunningExternalRendering, true);
  // The request succeeds because a thread started, although the editor view is not rendering; the
  // check is made later, in Main.
  ASSERT_TRUE(C4dRenderUtils::abortRendering(C4dRenderTarget::EditorViewport));
  ASSERT_TRUE(C4dRenderUtils::abortRendering(C4dRenderTarget::EditorViewport));
  // Each Main finds no editor-view render and returns at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // A started thread needs time to finish, so freeing is retried until none is held or the
  // deadline passes.
  while (RenderAbortThreads::heldCount() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    RenderAbortThreads::freeFinished();
  }
  EXPECT_EQ(RenderAbortThreads::heldCount(), 0u);
  ASSERT_TRUE(C4dRenderUtils::abortRendering(C4dRenderTarget::RenderOutput));
  // Called straight after the request, yet the stop is expected below: the end has to wait for the
  // thread's Main, not discard it.
  FinalRenderRoom::end();
  EXPECT_EQ(RenderAbortThreads::heldCount(), 0u);
  const auto stops = kvhost::RenderDriver::stopCalls();
  ASSERT_EQ(stops.size(), 1u) << "only the picture viewer's render was running to stop";
  EXPECT_TRUE(isStop(stops[0], 8));
}

}  // namespace
}  // namespace pryden
