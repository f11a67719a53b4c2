/*
 * Checks the lookups that connect a render target with the host: its name, the id under which the
 * host is asked whether it is running, and the flag that stops it. The tests switch the host's
 * running checks on and off and see what isRendering, isEditorViewRender and abortRendering make
 * of them. The lookups return false for a target without an entry, and isRendering then logs a
 * warning and answers false.
 */
#include "plugin/finalrender/C4dRenderUtils.h"

#include <gtest/gtest.h>

#include "host/render/RenderDriver.h"
#include "host/render/VideoPostStruct.h"
#include "host/services/HostFacts.h"
#include "plugin/finalrender/RenderAbortThreads.h"
#include "support/LogCapture.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using quillo::logging::Level;

class C4dRenderUtilsTest : public test::PluginTest {};

// The running check and the stop flag are separate numbers that agree only for the editor
// viewport: RenderOutput is asked for with 3 but stopped with 8.
TEST_F(C4dRenderUtilsTest, EachTargetHasItsNameRunningCheckAndStopFlag) {
  struct Case {
    C4dRenderTarget target;
    const char* name;
    kvhost::Int32 runningCheck;
    kvhost::Int32 stopFlag;
  };
  const Case cases[] = {
      {C4dRenderTarget::EditorViewport, "EditorViewport", 2, 2},
      {C4dRenderTarget::RenderOutput, "RenderOutput", 3, 8},
      {C4dRenderTarget::MaterialPreview, "MaterialPreview", 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(C4dRenderUtils::toString(c.target), c.name);
    kvhost::Int32 id = -1;
    ASSERT_TRUE(C4dRenderUtils::findRenderRunningFlag(c.target, id));
    EXPECT_EQ(id, c.runningCheck);
    kvhost::Int32 flag = -1;
    ASSERT_TRUE(C4dRenderUtils::findRenderAbortFlag(c.target, flag));
    EXPECT_EQ(flag, c.stopFlag);

    EXPECT_FALSE(C4dRenderUtils::isRendering(c.target));
    host.setRunning(c.runningCheck, true);
    EXPECT_TRUE(C4dRenderUtils::isRendering(c.target));
    // Switched off again so that the next target starts with nothing running.
    host.setRunning(c.runningCheck, false);
  }
}

TEST_F(C4dRenderUtilsTest, AnUnknownTargetHasNoEntryAndIsNeverRendering) {
  const auto unknown = static_cast<C4dRenderTarget>(3);
  EXPECT_EQ(C4dRenderUtils::toString(unknown), "Unknown C4dRenderTarget");
  kvhost::Int32 untouched = 77;
  EXPECT_FALSE(C4dRenderUtils::findRenderRunningFlag(unknown, untouched));
  EXPECT_FALSE(C4dRenderUtils::findRenderAbortFlag(unknown, untouched));
  // A failed lookup leaves its output parameter alone, so callers must go by the returned bool.
  EXPECT_EQ(untouched, 77);

  // With all eight checks on, the false below can only come from the missing entry and not from an
  // idle host.
  for (kvhost::Int32 kind = 0; kind < 8; ++kind) {
    host.setRunning(kind, true);
  }
  kalvo::test::LogCapture log;
  EXPECT_FALSE(C4dRenderUtils::isRendering(unknown));
  EXPECT_TRUE(
      log.contains(Level::Warning, "Unable to find render-running-check flag for target: Unknown C4dRenderTarget"))
      << log.text();
}

TEST_F(C4dRenderUtilsTest, AnEditorViewRenderNeedsNoDocumentCloneAndTheEditorViewRendering) {
  struct Case {
    kvhost::Int32 renderFlags;
    bool editorRendering;
    bool expected;
  };
  // Both conditions must hold. The second case adds another flag and is still true, so the clone
  // flag is looked for as one bit among others and not by equality.
  const Case cases[] = {
      {kvhost::kRenderFlagNoDocumentClone, true, true},
      {kvhost::kRenderFlagNoDocumentClone | kvhost::kRenderFlagShowErrors, true, true},
      {kvhost::kRenderFlagNoDocumentClone, false, false},
      {kvhost::kRenderFlagExternal, true, false},
      {0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.renderFlags << ", editor rendering " << c.editorRendering);
    host.setRunning(kvhost::kRunningEditorRendering, c.editorRendering);
    host.setRunning(kvhost::kRunningExternalRendering, true);  // another render's check is no answer
    kvhost::VideoPostStruct call;
    call.renderFlags = c.renderFlags;
    EXPECT_EQ(C4dRenderUtils::isEditorViewRender(&call), c.expected);
  }
  EXPECT_FALSE(C4dRenderUtils::isEditorViewRender(nullptr));
}

// Even the targets that are rendering here are refused, so a running check of the target's own is
// not enough to start an abort. No thread is held and no stop reaches the render driver.
TEST_F(C4dRenderUtilsTest, NoAbortIsStartedWithoutAPictureViewerRender) {
  host.setRunning(kvhost::kRunningEditorRendering, true);
  host.setRunning(kvhost::kRunningMaterialPreview, true);
  for (const C4dRenderTarget target :
       {C4dRenderTarget::EditorViewport, C4dRenderTarget::RenderOutput, C4dRenderTarget::MaterialPreview}) {
    SCOPED_TRACE(C4dRenderUtils::toString(target));
    EXPECT_FALSE(C4dRenderUtils::abortRendering(target));
  }
  EXPECT_EQ(RenderAbortThreads::heldCount(), 0u);
  EXPECT_TRUE(kvhost::RenderDriver::stopCalls().empty());
}

}  // namespace
}  // namespace pryden
