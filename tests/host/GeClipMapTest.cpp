/*
 * Checks measuring, filling and text drawing on an off-screen canvas by reading single pixels
 * back. Drawing needs a successful Init followed by BeginDraw, while text can be measured and
 * pixels read without BeginDraw. SetColor applies to the drawing calls that come after it. A
 * canvas without a raster ignores drawing and reads as zeros.
 */
#include "host/draw/GeClipMap.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "detail/HostTest.h"
#include "host/draw/BaseBitmap.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using GeClipMapTest = test::ScenarioTest;
using Rgba = std::array<Int32, 4>;

struct CanvasDeleter {
  void operator()(GeClipMap* canvas) const { GeClipMap::Free(canvas); }
};
using Canvas = std::unique_ptr<GeClipMap, CanvasDeleter>;

Rgba pixel(const GeClipMap& canvas, Int32 x, Int32 y) {
  Rgba out{};
  canvas.GetPixelRGBA(x, y, out[0], out[1], out[2], out[3]);
  return out;
}

TEST_F(GeClipMapTest, TextMetricsAreSevenPixelsACharacterAndTwelveHigh) {
  Canvas canvas(GeClipMap::Alloc());
  ASSERT_EQ(canvas->Init(0, 0, 32), kImageResultOk);  // measuring needs no raster
  canvas->BeginDraw();
  EXPECT_EQ(canvas->TextWidth(""), 0);
  EXPECT_EQ(canvas->TextWidth("1280x720 (1280x720)"), 19 * 7);
  // Seven code points in eleven bytes, so the width is 49, not 77.
  EXPECT_EQ(canvas->TextWidth("K\xc3\xa4lvo \xf0\x9f\x8e\xa8"), 7 * 7);  // code points, not bytes
  EXPECT_EQ(canvas->TextHeight(), 12);
  canvas->EndDraw();
  canvas->Destroy();
  EXPECT_EQ(canvas->GetBitmap(), nullptr);
}

TEST_F(GeClipMapTest, ABoxWithTextOnItReadsBackPixelByPixel) {
  Canvas canvas(GeClipMap::Alloc());
  // Three cells of 7 plus a margin of 2 on both sides give 25 by 16; measuring works even before
  // Init.
  const Int32 width = canvas->TextWidth("A b") + 4;
  const Int32 height = canvas->TextHeight() + 4;
  ASSERT_EQ(canvas->Init(width, height, 32), kImageResultOk);
  ASSERT_NE(canvas->GetBitmap(), nullptr);
  EXPECT_EQ(canvas->GetBitmap()->GetColorMode(), kColorModeARGB);
  EXPECT_EQ(canvas->GetBitmap()->GetWidth(), 25);
  canvas->BeginDraw();
  canvas->SetColor(100, 150, 200, 255);
  canvas->FillRect(0, 0, width, height);
  canvas->SetColor(255, 0, 50, 51);  // a fifth over the box: c = 0.2 c_text + 0.8 c_box
  canvas->TextAt(2, 2, "A b");
  canvas->EndDraw();
  const Rgba box{100, 150, 200, 255};
  // With 51/255 = 0.2, red is 0.2 * 255 + 0.8 * 100 = 131, green 0.8 * 150 = 120 and blue 0.2 * 50
  // + 0.8 * 200 = 170.
  const Rgba text{131, 120, 170, 255};
  struct Case {
    const char* what;
    Int32 x, y;
    Rgba expected;
  };
  // Text starts at x 2, so the cells begin at 2, 9 and 16; the first glyph has its corners at (3,
  // 4) and (7, 12), and the third is probed one column into its cell, at 17.
  const Case cases[] = {
      {"the box's corner", 0, 0, box},
      {"the far corner", width - 1, height - 1, box},
      {"the first glyph's top-left", 3, 4, text},
      {"the first glyph's bottom-right", 7, 12, text},
      {"the cell's first column", 2, 6, box},
      {"below the glyph", 5, 13, box},
      {"the blank's cell", 12, 8, box},
      {"the third glyph", 17, 4, text},
      {"outside the raster", width, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pixel(*canvas, c.x, c.y), c.expected);
  }
}

TEST_F(GeClipMapTest, TranslucentColoursOnATransparentRasterKeepTheirAlphaAndAnEmptyTextIsAFourPixelBox) {
  Canvas canvas(GeClipMap::Alloc());
  ASSERT_EQ(canvas->Init(canvas->TextWidth("") + 4, canvas->TextHeight() - 8, 32), kImageResultOk);
  EXPECT_EQ(pixel(*canvas, 0, 0), (Rgba{0, 0, 0, 0}));  // a new raster is transparent
  canvas->SetColor(217, 217, 217, 63);
  canvas->FillRect(0, 0, 3, 3);  // outside BeginDraw: nothing
  EXPECT_EQ(pixel(*canvas, 1, 1), (Rgba{0, 0, 0, 0}));
  canvas->BeginDraw();
  canvas->FillRect(-5, -5, 100, 100);  // clipped
  // The first corner lies right of the second (3 against 2); a second translucent layer would show
  // as a higher alpha in the loop below.
  canvas->FillRect(3, 3, 2, 3);        // no rectangle: nothing
  canvas->EndDraw();
  for (Int32 y = 0; y < 4; ++y) {
    for (Int32 x = 0; x < 4; ++x) {
      EXPECT_EQ(pixel(*canvas, x, y), (Rgba{217, 217, 217, 63})) << x << ", " << y;
    }
  }
  // Channels are clamped to 0 to 255, so 300 becomes 255 and -4 becomes 0.
  canvas->SetColor(300, -4, 128, 999);
  canvas->BeginDraw();
  // Both corners are included, so equal corners paint one pixel.
  canvas->FillRect(0, 0, 0, 0);
  EXPECT_EQ(pixel(*canvas, 0, 0), (Rgba{255, 0, 128, 255}));
}

TEST_F(GeClipMapTest, InitsThatFailLeaveNoRaster) {
  Canvas canvas(GeClipMap::Alloc());
  kalvo::test::LogCapture log;
  EXPECT_EQ(canvas->Init(4, 4, 24), kImageResultParameterError);
  EXPECT_EQ(canvas->Init(-1, 4, 32), kImageResultParameterError);
  EXPECT_EQ(canvas->GetBitmap(), nullptr);
  host.failCanvasInit(kImageResultOutOfMemory);
  EXPECT_EQ(canvas->Init(4, 4, 32), kImageResultOutOfMemory);
  EXPECT_EQ(canvas->GetBitmap(), nullptr);
  EXPECT_EQ(canvas->GetWidth(), 0);
  canvas->BeginDraw();
  canvas->FillRect(0, 0, 3, 3);  // nothing to draw into, and no crash
  canvas->TextAt(0, 0, "x");
  EXPECT_EQ(pixel(*canvas, 0, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_TRUE(log.contains("[Host] GeClipMap::Init: the test host forced -3"));
  host.failCanvasInit(std::nullopt);
  // A failed Init does not spoil the canvas: the same object takes a new Init once the forced
  // result is withdrawn.
  EXPECT_EQ(canvas->Init(4, 4, 32), kImageResultOk);
}

}  // namespace
}  // namespace kvhost
