/*
 * Checks each drawing call's arguments and appends an accepted one to the area's list in call
 * order, painting nothing. A refused call leaves the list as it was, so its length counts accepted
 * calls alone. The list grows until clearDrawCalls empties it.
 */
#include "host/gui/GeUserArea.h"

#include "host/gui/GeDialog.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// Equal corners pass because x2 and y2 are included: (5, 5) to (5, 5) is one pixel, while (5, 5)
// to (4, 5) is refused.
bool isRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const char* call) {
  if (x2 < x1 || y2 < y1) {
    LOG(WARNING) << "[Host] GeUserArea::" << call << ": (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2
                 << ") is no rectangle";
    return false;
  }
  return true;
}

}  // namespace

GeUserArea::~GeUserArea() {
  // The dialog holds a plain pointer to an attached area, so it must hear of the end before that
  // pointer dangles.
  if (m_dialog != nullptr) {
    m_dialog->userAreaGone(this);
  }
}

Bool GeUserArea::OffScreenOn() {
  m_calls.push_back(UserAreaCall{UserAreaCall::Kind::OffScreenOn});
  return true;
}

Bool GeUserArea::SetClippingRegion(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  if (!isRectangle(x1, y1, x2, y2, "SetClippingRegion")) {
    return false;
  }
  UserAreaCall call{UserAreaCall::Kind::ClippingRegion, {x1, y1, x2, y2}};
  m_calls.push_back(call);
  return true;
}

Bool GeUserArea::DrawBitmap(const BaseBitmap* bitmap, Int32 x, Int32 y, Int32 width, Int32 height, Int32 sourceX,
                            Int32 sourceY, Int32 sourceWidth, Int32 sourceHeight, Int32 mode) {
  if (bitmap == nullptr || width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0) {
    LOG(WARNING) << "[Host] GeUserArea::DrawBitmap refused: " << (bitmap == nullptr ? "no bitmap" : "a negative size");
    return false;
  }
  // Only the pointer is recorded, so the bitmap must outlive whatever reads it back.
  UserAreaCall call{UserAreaCall::Kind::Bitmap, {x, y, width, height}, {sourceX, sourceY, sourceWidth, sourceHeight},
                    mode, bitmap};
  m_calls.push_back(call);
  return true;
}

Bool GeUserArea::DrawBorder(Int32 type, Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  if (!isRectangle(x1, y1, x2, y2, "DrawBorder")) {
    return false;
  }
  UserAreaCall call{UserAreaCall::Kind::Border, {x1, y1, x2, y2}, {0, 0, 0, 0}, type};
  m_calls.push_back(call);
  return true;
}

}  // namespace kvhost
