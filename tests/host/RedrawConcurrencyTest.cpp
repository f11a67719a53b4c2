/*
 * Checks that a redraw asked for on another thread is merely noted and that the drawing follows
 * when the main thread pumps the host's events. A registered scene hook writes each of its draw
 * calls into a list, and a fake context remembers the size it was bound at, so passes can be
 * examined without graphics. The fixture puts two views on one document, which shows that several
 * requests end in one pass per view.
 */
#include "host/draw/DrawPass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "detail/HostTest.h"
#include "host/draw/BaseDraw.h"
#include "host/draw/IViewGlContext.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/SceneHookData.h"
#include "host/plugins/Registration.h"
#include "host/threads/HostEvents.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using ScenarioTest = test::ScenarioTest;

constexpr Int32 kDrawingHook = 1090101;

// A view context without GL: it notes what it was bound at and whether it is current.
class FakeContext : public IViewGlContext {
public:
  bool makeCurrentAndBind(Int32 width, Int32 height) override {
    // A refusal returns before anything is stored, so the size and the current flag keep their
    // earlier values.
    if (refuse) {
      return false;
    }
    current = true;
    boundWidth = width;
    boundHeight = height;
    return true;
  }
  void release() override { current = false; }
  std::vector<std::uint8_t> readPixels() override { return {}; }
  void* context() const override { return nullptr; }
  unsigned long drawable() const override { return 0; }

  bool refuse = false;
  bool current = false;
  Int32 boundWidth = 0;
  Int32 boundHeight = 0;
};

// Copies the state of the context during the call, because the context is released by the time a
// test looks at it.
struct HookDraw {
  const BaseDraw* view;
  Int32 flags;
  bool contextCurrent;
  Int32 width;
  Int32 height;
};
// The host creates the hook through alloc, which takes no arguments, so the hook reaches the
// fixture's list through this pointer. It must be set whenever a pass runs.
std::vector<HookDraw>* hookDraws = nullptr;

class DrawingHook : public SceneHookData {
public:
  static NodeData* alloc() { return new DrawingHook; }
  Bool Draw(BaseSceneHook*, BaseDocument*, BaseDraw* view, Int32 flags) override {
    // The cast relies on the views of these tests being given a FakeContext and no other kind. A
    // view without a context is noted as not current, with size 0 by 0.
    auto* context = static_cast<FakeContext*>(view->glContext());
    hookDraws->push_back({view, flags, context != nullptr && context->current, context ? context->boundWidth : 0,
                          context ? context->boundHeight : 0});
    return true;
  }
};

class ViewRedrawTest : public ScenarioTest {
protected:
  void SetUp() override {
    hookDraws = &m_draws;
    ASSERT_TRUE(RegisterSceneHook(kDrawingHook, "Drawing hook", 0, &DrawingHook::alloc, 1000, 0));
    fixtures::DocumentBuilder doc;
    m_document = host.adoptDocument(doc.release());
    m_active = host.addView(m_document, true, false);
    m_render = host.addView(m_document, false, true);
    m_active->setFrame(0, 0, 32, 16);
    // The four numbers are left, top, right and bottom: 50 - 10 = 40 wide and 25 - 5 = 20 high,
    // the size the context is bound at.
    m_render->setFrame(10, 5, 50, 25);
    m_active->setGlContext(m_activeContext);
    m_render->setGlContext(m_renderContext);
  }
  // The list is a member of the fixture, so the pointer must not outlast it.
  void TearDown() override { hookDraws = nullptr; }

  std::vector<HookDraw> m_draws;
  BaseDocument* m_document = nullptr;
  BaseDraw* m_active = nullptr;
  BaseDraw* m_render = nullptr;
  std::shared_ptr<FakeContext> m_activeContext = std::make_shared<FakeContext>();
  std::shared_ptr<FakeContext> m_renderContext = std::make_shared<FakeContext>();
};

TEST_F(ViewRedrawTest, ADrawPassCallsEveryHookWithPresentThenHudOnTheViewsBoundContext) {
  EXPECT_TRUE(RunDrawPass(*m_document, *m_render));
  ASSERT_EQ(m_draws.size(), 2u);
  EXPECT_EQ(m_draws[0].flags, kDrawFlagPresent);
  EXPECT_EQ(m_draws[1].flags, kDrawFlagHud);
  for (const HookDraw& draw : m_draws) {
    EXPECT_EQ(draw.view, m_render);
    EXPECT_TRUE(draw.contextCurrent);
    EXPECT_EQ(draw.width, 40);
    EXPECT_EQ(draw.height, 20);
  }
  EXPECT_FALSE(m_renderContext->current);  // released after the pass

  // A view whose context cannot be made current is not drawn.
  m_draws.clear();
  m_activeContext->refuse = true;
  EXPECT_FALSE(RunDrawPass(*m_document, *m_active));
  EXPECT_TRUE(m_draws.empty());
  // A pass whose context refused is still listed, with drawn set to false.
  const auto passes = DrawPasses::all();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_TRUE(passes[0].drawn);
  EXPECT_FALSE(passes[1].drawn);
}

TEST_F(ViewRedrawTest, RedrawRequestsFromAnotherThreadNeverBlockAndCoalesceIntoOnePassPerView) {
  // The requests come while the main thread does not pump: a request that waited for the main
  // thread would never return.
  auto requests = std::async(std::launch::async, [] {
    for (int i = 0; i < 20; ++i) {
      EventAdd(kEventForceRedraw);
      DrawViews(kDrawViewsRedrawAll);
    }
  });
  ASSERT_EQ(requests.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(DrawPasses::all().empty());
  EXPECT_TRUE(HostEvents::redrawPending());

  HostEvents::pump();
  // The 40 requests, two in each of 20 rounds, have become one pass for each of the two views.
  const auto passes = DrawPasses::all();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_NE(passes[0].view, passes[1].view);
  EXPECT_EQ(m_draws.size(), 4u);  // present and HUD, per view
  EXPECT_FALSE(HostEvents::redrawPending());

  // Nothing asked since: the next pump draws nothing; a change without the redraw flag asks nothing.
  EventAdd(0);
  HostEvents::pump();
  EXPECT_EQ(DrawPasses::all().size(), 2u);
  EventAdd(kEventForceRedraw);
  HostEvents::pump();
  // The list of passes keeps growing: the two from the first pump plus two new ones.
  EXPECT_EQ(DrawPasses::all().size(), 4u);
}

}  // namespace
}  // namespace kvhost
