/*
 * Loads an image in `Init`, reports its size to the layout and paints it scaled to the area. The
 * bitmap made by `Init` is what the other methods use, and they cope with its absence.
 */
#include "plugin/core/BitmapUserArea.h"

#include "host/draw/BaseBitmap.h"

namespace pryden {

BitmapUserArea::BitmapUserArea(kvhost::Filename path) : m_path(std::move(path)) {}

BitmapUserArea::~BitmapUserArea() { kvhost::BaseBitmap::Free(m_bitmap); }

kvhost::Bool BitmapUserArea::Init() {
  // Drops the bitmap of an earlier call, so a repeated `Init` reloads without leaking.
  kvhost::BaseBitmap::Free(m_bitmap);
  m_bitmap = kvhost::BaseBitmap::Alloc();
  return m_bitmap != nullptr && m_bitmap->Init(m_path, 0) == kvhost::kImageResultOk;
}

kvhost::Bool BitmapUserArea::GetMinSize(kvhost::Int32& width, kvhost::Int32& height) {
  width = m_bitmap != nullptr ? m_bitmap->GetWidth() : 0;
  height = m_bitmap != nullptr ? m_bitmap->GetHeight() : 0;
  return m_bitmap != nullptr;
}

void BitmapUserArea::DrawMsg(kvhost::Int32 x1, kvhost::Int32 y1, kvhost::Int32 x2, kvhost::Int32 y2,
                             const kvhost::BaseContainer& /*message*/) {
  OffScreenOn();
  SetClippingRegion(x1, y1, x2, y2);
  if (m_bitmap != nullptr) {
    // The source is the whole bitmap and the target the given rectangle, so proportions are not
    // kept. The border follows, so the image cannot cover it.
    DrawBitmap(m_bitmap, x1, y1, x2 - x1, y2 - y1, 0, 0, m_bitmap->GetWidth(), m_bitmap->GetHeight(),
               kvhost::kBitmapDrawCopy);
  }
  DrawBorder(kvhost::kBorderPlain, x1, y1, x2, y2);
}

}  // namespace pryden
