/*
 * Checks how a HUD text is painted on an off-screen canvas and then placed in a view as a textured
 * quad. Drawing sizes the canvas to the text, paints box and glyphs in colours read from the
 * view's parameters, and issues draw calls that the view records. The tests read pixels for the
 * first half and the recorded calls for the second. Each test has one canvas, reused for all its
 * texts.
 */
#include "plugin/drawing/HudText.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "host/draw/BaseDraw.h"
#include "host/draw/GeClipMap.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/scenario/HostScenario.h"

namespace pryden {
namespace {

using namespace kvhost;
using Kind = ViewDrawCall::Kind;
using Rgba = std::array<Int32, 4>;

class HudTextTest : public ::testing::Test {
protected:
  void SetUp() override {
    view = host.addView(doc.document());
    allocHudCanvas(canvas);
    // A fatal failure in SetUp keeps the test body from running with a null canvas.
    ASSERT_NE(canvas, nullptr);
  }
  void TearDown() override {
    freeHudCanvas(canvas);
    // Freeing also sets the caller's pointer to null.
    EXPECT_EQ(canvas, nullptr);
  }
  Rgba pixel(Int32 x, Int32 y) const {
    Rgba rgba{};
    canvas->GetPixelRGBA(x, y, rgba[0], rgba[1], rgba[2], rgba[3]);
    return rgba;
  }
  // Writes straight into the view's settings; the next draw reads them from there.
  void setView(Int32 id, const GeData& value) { view->GetDataInstance()->SetData(id, value); }

  HostScenario host;
  fixtures::DocumentBuilder doc;
  BaseDraw* view = nullptr;
  GeClipMap* canvas = nullptr;
};

TEST_F(HudTextTest, TheBoxAndTheTextTakeTheViewsColoursAndOpacities) {
  struct Case {
    const char* what;
    bool highlighted;
    bool unreadable;  // every colour parameter unreadable
    std::optional<Int32> unreadableOne;
    Rgba box;
    Rgba text;
  };
  // Components are scaled by 255 and cut, not rounded: 0.2 gives 51, and an opacity of 0.5 gives
  // 127 from 127.5. An unreadable parameter falls back to a default, one parameter at a time, as
  // the orange case shows.
  const Case cases[] = {
      {"the view's colours", false, false, std::nullopt, {51, 102, 153, 127}, {255, 0, 0, 255}},
      {"highlighted: 2007 replaces the text colour", true, false, std::nullopt, {51, 102, 153, 127}, {0, 255, 0, 255}},
      {"highlighted, 2007 unreadable: orange", true, false, kViewHudHighlightTextColor, {51, 102, 153, 127},
       {255, 127, 0, 255}},
      {"nothing readable: the defaults", false, true, std::nullopt, {216, 216, 216, 63}, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setView(kViewHudBoxColor, Vector(0.2, 0.4, 0.6));
    setView(kViewHudBoxOpacity, 0.5);
    setView(kViewHudTextColor, Vector(1, 0, 0));
    setView(kViewHudTextOpacity, 1.0);
    setView(kViewHudHighlightTextColor, Vector(0, 1, 0));
    for (const Int32 id : {kViewHudBoxColor, kViewHudBoxOpacity, kViewHudTextColor, kViewHudTextOpacity,
                           kViewHudHighlightTextColor}) {
      // Set for each parameter in each round, so nothing carries over from the case before. An
      // empty optional equals no ID, so it marks none.
      view->setParameterUnreadable(id, c.unreadable || c.unreadableOne == id);
    }
    view->clearDrawCalls();
    ASSERT_TRUE(drawHudText(canvas, view, 30, 40, "Hi", c.highlighted));
    // Two character cells plus a margin of two pixels on either side.
    ASSERT_EQ(canvas->GetWidth(), 2 * kCanvasCharacterWidth + 4);
    ASSERT_EQ(canvas->GetHeight(), kCanvasTextHeight + 4);
    EXPECT_EQ(pixel(0, 0), c.box);
    EXPECT_EQ(pixel(canvas->GetWidth() - 1, canvas->GetHeight() - 1), c.box);
    // The first glyph's block starts one column and two rows into its cell at (2, 2).
    EXPECT_EQ(pixel(3, 4), c.text);
    EXPECT_EQ(pixel(2, 4), c.box);
  }
  // A clear box under translucent text: the text's own alpha.
  for (const Int32 id : {kViewHudBoxOpacity, kViewHudTextOpacity}) {
    // The last case left both opacities unreadable, and the defaults would hide the values set
    // next.
    view->setParameterUnreadable(id, false);
  }
  setView(kViewHudBoxOpacity, 0.0);
  setView(kViewHudTextOpacity, 0.5);
  ASSERT_TRUE(drawHudText(canvas, view, 0, 0, "Hi", false));
  EXPECT_EQ(pixel(0, 0)[3], 0);
  EXPECT_EQ(pixel(3, 4)[3], 127);
}

TEST_F(HudTextTest, TheCanvasIsDrawnAsOneScreenSpaceQuad) {
  ASSERT_TRUE(drawHudText(canvas, view, 30, 40, "Kalvo", false));
  const std::vector<ViewDrawCall>& calls = view->drawCalls();
  // The order matters: switch to screen space, set the drawing state, draw the quad, then set the
  // matrix.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, Kind::ScreenSpace);
  EXPECT_EQ(calls[1].kind, Kind::DrawingState);
  EXPECT_EQ(calls[1].value, -1);
  const ViewDrawCall& quad = calls[2];
  ASSERT_EQ(quad.kind, Kind::Texture);
  const double right = 30 + 5 * kCanvasCharacterWidth + 4;
  const double bottom = 40 + kCanvasTextHeight + 4;
  // Corners run from top left to top right, bottom right and bottom left. The texture coordinates
  // follow the same order, so the canvas appears upright.
  EXPECT_EQ(quad.points, (std::vector<Vector>{{30, 40, 0}, {right, 40, 0}, {right, bottom, 0}, {30, bottom, 0}}));
  EXPECT_EQ(quad.uvw, (std::vector<Vector>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  EXPECT_FALSE(quad.hasColors);
  EXPECT_FALSE(quad.hasNormals);
  EXPECT_EQ(quad.value, 12);
  EXPECT_EQ(quad.flags, 0x200000);
  EXPECT_EQ(quad.bitmap, canvas->GetBitmap());
  EXPECT_EQ(quad.bitmapWidth, 5 * kCanvasCharacterWidth + 4);
  EXPECT_EQ(quad.bitmapHeight, kCanvasTextHeight + 4);
  // The closing call sets the identity matrix with no object, after the quad was drawn in screen
  // space.
  EXPECT_EQ(calls[3].kind, Kind::Matrix);
  EXPECT_EQ(calls[3].object, nullptr);
  EXPECT_EQ(calls[3].matrix, Matrix());
}

TEST_F(HudTextTest, AnEmptyTextIsAFourPixelBox) {
  // Without characters only the margins remain, 2 + 2 pixels in both directions; the text height
  // is not added either.
  ASSERT_TRUE(drawHudText(canvas, view, 0, 0, "", false));
  EXPECT_EQ(canvas->GetWidth(), 4);
  EXPECT_EQ(canvas->GetHeight(), 4);
  const ViewDrawCall& quad = view->drawCalls()[2];
  EXPECT_EQ(quad.points[2], Vector(4, 4, 0));
}

TEST_F(HudTextTest, WithoutCanvasViewOrRasterNothingIsDrawn) {
  EXPECT_FALSE(drawHudText(nullptr, view, 0, 0, "x", false));
  EXPECT_FALSE(drawHudText(canvas, nullptr, 0, 0, "x", false));
  // Makes the canvas set-up fail, so drawing has to give up before it touches the view.
  host.failCanvasInit(-7);
  EXPECT_FALSE(drawHudText(canvas, view, 0, 0, "x", false));
  // Covers all three attempts, since the view's calls are not cleared in between.
  EXPECT_TRUE(view->drawCalls().empty());
}

}  // namespace
}  // namespace pryden
