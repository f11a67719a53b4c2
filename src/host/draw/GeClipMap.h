#pragma once

#include <optional>

#include "host/values/String.h"

namespace kvhost {

class BaseBitmap;

// The canvas's text metrics (ours, deterministic): every character (code point) is a cell 7 pixels
// wide and every text 12 pixels high. A character other than the blank is drawn as a block filling
// the cell's columns 1 to 5 and rows 2 to 10 (from the cell's top-left corner); the blank draws
// nothing.
inline constexpr Int32 kCanvasCharacterWidth = 7;
inline constexpr Int32 kCanvasTextHeight = 12;

// The host's off-screen 2D canvas: a 32-bit raster (red, green, blue, alpha; a BaseBitmap of colour
// mode ARGB) that it draws rectangles and text into. Init makes the raster (black and transparent);
// drawing happens between BeginDraw and EndDraw (outside, a drawing call draws nothing). Colours are
// 0 .. 255 with alpha, drawn over the raster's pixels by "over" compositing of unpremultiplied
// colours: a = a_s + a_d (1 - a_s), c = (c_s a_s + c_d a_d (1 - a_s)) / a, rounded (so a colour
// drawn onto a transparent pixel is that colour and alpha, and an opaque one replaces the pixel).
// Main thread; one canvas is used by one thread at a time.
class GeClipMap {
public:
  static GeClipMap* Alloc();
  static void Free(GeClipMap*& canvas);
  ~GeClipMap();
  GeClipMap(const GeClipMap&) = delete;
  GeClipMap& operator=(const GeClipMap&) = delete;

  // 1 for a raster of that size (0 × 0 included); -7 for a negative size or a depth other than 32;
  // what the test host forced (GeClipMap::setInitResult). A failed Init leaves no raster.
  Int32 Init(Int32 width, Int32 height, Int32 bits);
  // Releases the raster (the canvas is 0 × 0 and has no bitmap until the next Init).
  void Destroy();
  void BeginDraw();
  void EndDraw();

  Int32 TextWidth(const String& text) const;
  Int32 TextHeight() const { return kCanvasTextHeight; }
  // Components clamped to 0 .. 255.
  void SetColor(Int32 red, Int32 green, Int32 blue, Int32 alpha = 255);
  // Fills the pixels from (x1, y1) to (x2, y2), both corners included, clipped to the raster; a
  // rectangle with x2 < x1 or y2 < y1 fills nothing.
  void FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  // The text's first cell with its top-left corner at (x, y), clipped to the raster.
  void TextAt(Int32 x, Int32 y, const String& text);

  Int32 GetWidth() const;
  Int32 GetHeight() const;
  // The raster, owned by the canvas; none before Init and after Destroy.
  BaseBitmap* GetBitmap() const { return m_raster; }
  // A pixel's colour and alpha; all 0 outside the raster.
  void GetPixelRGBA(Int32 x, Int32 y, Int32& red, Int32& green, Int32& blue, Int32& alpha) const;

  // Ours: the test host makes every Init answer this code (none: as usual).
  static void setInitResult(std::optional<Int32> result);

private:
  GeClipMap() = default;
  void blend(Int32 x, Int32 y);

  BaseBitmap* m_raster = nullptr;
  bool m_drawing = false;
  Int32 m_color[4] = {0, 0, 0, 255};
};

}  // namespace kvhost
