/*
 * Paints one line of text over a filled box into an off-screen canvas, then lays the canvas bitmap
 * over a screen-space quad of the same pixel size. Each draw initialises the canvas twice, first
 * with no size to measure the text, then with the measured size plus padding to paint it. Colours
 * and opacities are read from the view on each call, so the canvas is the one thing reused between
 * draws, and it must be allocated before the first.
 */
#include "plugin/drawing/HudText.h"

#include "host/draw/BaseDraw.h"
#include "host/draw/GeClipMap.h"

namespace pryden {
namespace {

using kvhost::Int32;
using kvhost::Vector;

// 32 bits per pixel leave room for an alpha channel, which the final texture draw takes its
// transparency from.
constexpr Int32 kCanvasBits = 32;
constexpr Int32 kPadding = 2;

// The value is read only after the view has delivered the parameter; otherwise the fallback is
// returned.
Vector viewVector(const kvhost::BaseDraw& view, Int32 id, const Vector& fallback) {
  kvhost::GeData value;
  return view.GetParameter(kvhost::DescID(id), value, 0) ? value.GetVector() : fallback;
}

double viewFloat(const kvhost::BaseDraw& view, Int32 id, double fallback) {
  kvhost::GeData value;
  return view.GetParameter(kvhost::DescID(id), value, 0) ? value.GetFloat() : fallback;
}

// Components are expected in 0 to 1, as nothing here clamps them. The casts drop the fraction:
// 0.85 becomes 216 and an opacity of 0.25 becomes 63.
void setColor(kvhost::GeClipMap& canvas, const Vector& color, double opacity) {
  canvas.SetColor(static_cast<Int32>(color.x * 255.0), static_cast<Int32>(color.y * 255.0),
                  static_cast<Int32>(color.z * 255.0), static_cast<Int32>(opacity * 255.0));
}

}  // namespace

void allocHudCanvas(kvhost::GeClipMap*& holder) { holder = kvhost::GeClipMap::Alloc(); }

void freeHudCanvas(kvhost::GeClipMap*& holder) { kvhost::GeClipMap::Free(holder); }

bool drawHudText(kvhost::GeClipMap* canvas, kvhost::BaseDraw* view, Int32 x, Int32 y, const kvhost::String& text,
                 bool highlighted) {
  if (canvas == nullptr || view == nullptr) {
    return false;
  }
  const Vector boxColor = viewVector(*view, kvhost::kViewHudBoxColor, Vector(0.85, 0.85, 0.85));
  const double boxOpacity = viewFloat(*view, kvhost::kViewHudBoxOpacity, 0.25);
  const Vector textColor = highlighted ? viewVector(*view, kvhost::kViewHudHighlightTextColor, Vector(1.0, 0.5, 0.0))
                                       : viewVector(*view, kvhost::kViewHudTextColor, Vector(1.0, 1.0, 1.0));
  const double textOpacity = viewFloat(*view, kvhost::kViewHudTextOpacity, 1.0);

  // The text's size needs a canvas to measure with.
  if (canvas->Init(0, 0, kCanvasBits) != 1) {
    return false;
  }
  canvas->BeginDraw();
  const Int32 width = canvas->TextWidth(text);
  // An empty text has no height: its box is the padding alone.
  const Int32 height = text.IsEmpty() ? 0 : canvas->TextHeight();
  canvas->EndDraw();
  // The measuring canvas is released before the same object is initialised again at its real size.
  canvas->Destroy();

  // Padding counts on both sides: a text of 40 by 12 pixels gets a box of 44 by 16.
  const Int32 boxWidth = width + 2 * kPadding;
  const Int32 boxHeight = height + 2 * kPadding;
  if (canvas->Init(boxWidth, boxHeight, kCanvasBits) != 1) {
    return false;
  }
  canvas->BeginDraw();
  // The box goes first because the text is painted over it.
  setColor(*canvas, boxColor, boxOpacity);
  canvas->FillRect(0, 0, boxWidth, boxHeight);
  setColor(*canvas, textColor, textOpacity);
  canvas->TextAt(kPadding, kPadding, text);
  canvas->EndDraw();

  // Screen space, on top of what the view drew.
  view->SetScreenSpace();
  view->SetDrawingState(-1);
  const kvhost::BaseBitmap* bitmap = canvas->GetBitmap();
  if (bitmap == nullptr) {
    return false;
  }
  const Vector corners[4] = {{static_cast<double>(x), static_cast<double>(y), 0.0},
                             {static_cast<double>(x + boxWidth), static_cast<double>(y), 0.0},
                             {static_cast<double>(x + boxWidth), static_cast<double>(y + boxHeight), 0.0},
                             {static_cast<double>(x), static_cast<double>(y + boxHeight), 0.0}};
  // Same order as the corners, clockwise from the top left, so the bitmap appears upright and
  // unmirrored.
  const Vector uvw[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  view->DrawTexture(bitmap, corners, nullptr, nullptr, uvw, 4, kvhost::kDrawAlphaFromImage,
                    kvhost::kDrawTextureScreenQuad);
  // Takes the view out of screen space again, so that later drawing is not placed in pixels.
  view->SetMatrix(nullptr, kvhost::Matrix());
  return true;
}

}  // namespace pryden
