/*
 * Keeps a 32-bit bitmap as a canvas and draws filled rectangles and block-shaped text into it.
 * Text is broken into rectangles, and rectangles into single pixels that are blended one by one
 * with the current colour. The drawing flag is set only while a raster exists, which is what lets
 * the pixel code use the raster without a null test.
 */
#include "host/draw/GeClipMap.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "host/draw/BaseBitmap.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// Guards the forced result, which is shared by the canvases of the process.
std::mutex g_mutex;
std::optional<Int32> g_forced;

std::optional<Int32> forcedResult() {
  std::lock_guard lock(g_mutex);
  return g_forced;
}

}  // namespace

GeClipMap* GeClipMap::Alloc() { return new GeClipMap(); }

void GeClipMap::Free(GeClipMap*& canvas) {
  delete canvas;
  canvas = nullptr;
}

GeClipMap::~GeClipMap() { Destroy(); }

void GeClipMap::setInitResult(std::optional<Int32> result) {
  std::lock_guard lock(g_mutex);
  g_forced = result;
}

Int32 GeClipMap::Init(Int32 width, Int32 height, Int32 bits) {
  // The old raster goes before the arguments are checked, so a refused call also loses the
  // previous picture. It ends drawing as well: BeginDraw is needed again after Init.
  Destroy();
  // Forcing kImageResultOk does not skip the work below; the raster is still made as usual.
  if (const auto forced = forcedResult(); forced && *forced != kImageResultOk) {
    LOG(WARNING) << "[Host] GeClipMap::Init: the test host forced " << *forced;
    return *forced;
  }
  if (width < 0 || height < 0 || bits != 32) {
    LOG(WARNING) << "[Host] GeClipMap::Init " << width << " x " << height << " at " << bits << " bits refused";
    return kImageResultParameterError;
  }
  m_raster = BaseBitmap::Alloc();
  if (m_raster == nullptr) {
    return kImageResultOutOfMemory;
  }
  const Int32 result = m_raster->Init(width, height, 32);
  if (result != kImageResultOk) {
    BaseBitmap::Free(m_raster);
  }
  return result;
}

void GeClipMap::Destroy() {
  BaseBitmap::Free(m_raster);
  // Must go together with the raster, or FillRect would reach blend with nothing to draw into.
  m_drawing = false;
}

void GeClipMap::BeginDraw() { m_drawing = m_raster != nullptr; }

void GeClipMap::EndDraw() { m_drawing = false; }

Int32 GeClipMap::TextWidth(const String& text) const {
  return static_cast<Int32>(text.GetLength()) * kCanvasCharacterWidth;
}

void GeClipMap::SetColor(Int32 red, Int32 green, Int32 blue, Int32 alpha) {
  m_color[0] = std::clamp(red, 0, 255);
  m_color[1] = std::clamp(green, 0, 255);
  m_color[2] = std::clamp(blue, 0, 255);
  m_color[3] = std::clamp(alpha, 0, 255);
}

Int32 GeClipMap::GetWidth() const { return m_raster != nullptr ? m_raster->GetWidth() : 0; }

Int32 GeClipMap::GetHeight() const { return m_raster != nullptr ? m_raster->GetHeight() : 0; }

void GeClipMap::blend(Int32 x, Int32 y) {
  UChar pixel[4] = {};
  // A pixel that cannot be read is left as it is.
  if (!m_raster->GetPixelCnt(x, y, 1, pixel, 4, kColorModeARGB)) {
    return;
  }
  const double as = m_color[3] / 255.0;
  const double ad = pixel[3] / 255.0;
  // Red at alpha 128 over opaque blue: as is 0.502 and ad is 1, so a is 1 and the pixel becomes
  // 128, 0, 127 with alpha 255.
  const double a = as + ad * (1.0 - as);
  for (int c = 0; c < 3; ++c) {
    // With both alphas 0 the division would be 0 by 0, so the colour becomes black instead.
    const double value = a > 0.0 ? (m_color[c] * as + pixel[c] * ad * (1.0 - as)) / a : 0.0;
    pixel[c] = static_cast<UChar>(std::lround(value));
  }
  pixel[3] = static_cast<UChar>(std::lround(a * 255.0));
  m_raster->SetPixelCnt(x, y, 1, pixel, 4, kColorModeARGB);
}

void GeClipMap::FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  if (!m_drawing || x2 < x1 || y2 < y1) {
    return;
  }
  // Clipping first keeps the loops within the raster however large the rectangle is. On a 10 x 10
  // raster, (-5, 2) to (3, 20) fills columns 0 to 3 and rows 2 to 9; on a 0 x 0 raster right is -1
  // and nothing runs.
  const Int32 left = std::max(x1, 0);
  const Int32 top = std::max(y1, 0);
  const Int32 right = std::min(x2, GetWidth() - 1);
  const Int32 bottom = std::min(y2, GetHeight() - 1);
  for (Int32 y = top; y <= bottom; ++y) {
    for (Int32 x = left; x <= right; ++x) {
      blend(x, y);
    }
  }
}

void GeClipMap::TextAt(Int32 x, Int32 y, const String& text) {
  if (!m_drawing) {
    return;
  }
  const std::string& bytes = text.utf8();
  Int32 cell = x;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<UChar>(bytes[i]);
    // UTF-8 continuation bytes have the top bits 10. Skipping them gives a character of several
    // bytes one block and one cell.
    if ((byte & 0xC0) == 0x80) {
      continue;  // a continuation byte: same character
    }
    if (byte != ' ') {
      // For x = 10 the first block covers columns 11 to 15, and the next cell starts at 17.
      FillRect(cell + 1, y + 2, cell + 5, y + 10);
    }
    cell += kCanvasCharacterWidth;
  }
}

void GeClipMap::GetPixelRGBA(Int32 x, Int32 y, Int32& red, Int32& green, Int32& blue, Int32& alpha) const {
  UChar pixel[4] = {};
  if (m_raster != nullptr) {
    m_raster->GetPixelCnt(x, y, 1, pixel, 4, kColorModeARGB);
  }
  red = pixel[0];
  green = pixel[1];
  blue = pixel[2];
  alpha = pixel[3];
}

}  // namespace kvhost
