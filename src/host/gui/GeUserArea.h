#pragma once

#include <vector>

#include "host/values/BaseContainer.h"

namespace kvhost {

class BaseBitmap;
class GeDialog;

// Bitmap drawing modes of GeUserArea::DrawBitmap (ours but 1, the plain copy the plug-in uses).
inline constexpr Int32 kBitmapDrawCopy = 1;
// Border types of GeUserArea::DrawBorder (ours but 1, the one the plug-in draws).
inline constexpr Int32 kBorderPlain = 1;

// One drawing call a user area made, as the host recorded it (names ours).
struct UserAreaCall {
  enum class Kind { OffScreenOn, ClippingRegion, Bitmap, Border };
  Kind kind = Kind::OffScreenOn;
  // ClippingRegion and Border: x1, y1, x2, y2. Bitmap: the destination x, y, width, height.
  Int32 rect[4] = {0, 0, 0, 0};
  // Bitmap: the source x, y, width, height, the mode and the bitmap; Border: its type in `mode`.
  Int32 source[4] = {0, 0, 0, 0};
  Int32 mode = 0;
  const BaseBitmap* bitmap = nullptr;
};

// A user area: an element of a dialog the plug-in draws itself (AddUserArea and AttachUserArea).
// The host calls Init when the area is attached, asks its minimum size right after, and calls
// DrawMsg when the area is drawn (the test host: HostScenario::drawUserArea) with the rectangle
// to draw, x2 and y2 included. Nothing is drawn: the calls made inside DrawMsg are recorded.
// The base answers Init true, GetMinSize false and draws nothing. Main thread.
class GeUserArea {
public:
  GeUserArea() = default;
  virtual ~GeUserArea();
  GeUserArea(const GeUserArea&) = delete;
  GeUserArea& operator=(const GeUserArea&) = delete;

  virtual Bool Init() { return true; }
  virtual Bool GetMinSize(Int32& /*width*/, Int32& /*height*/) { return false; }
  virtual void DrawMsg(Int32 /*x1*/, Int32 /*y1*/, Int32 /*x2*/, Int32 /*y2*/, const BaseContainer& /*message*/) {}

  // Drawing calls (names ours). The two preparing calls: drawing goes to an off-screen buffer shown
  // when DrawMsg returns, and only inside the clipping region (x1, y1, x2, y2 included). A region
  // or border with x2 < x1 or y2 < y1 is refused (false, logged, nothing recorded).
  Bool OffScreenOn();
  Bool SetClippingRegion(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  // Draws the source rectangle of the bitmap into the destination rectangle (destination first).
  // Refused (false, logged, nothing recorded) for a null bitmap or a negative width or height.
  Bool DrawBitmap(const BaseBitmap* bitmap, Int32 x, Int32 y, Int32 width, Int32 height, Int32 sourceX,
                  Int32 sourceY, Int32 sourceWidth, Int32 sourceHeight, Int32 mode);
  Bool DrawBorder(Int32 type, Int32 x1, Int32 y1, Int32 x2, Int32 y2);

  // Ours.
  std::vector<UserAreaCall> drawCalls() const { return m_calls; }
  void clearDrawCalls() { m_calls.clear(); }
  // The dialog the area is attached to (none before and after) and its element id there.
  GeDialog* dialog() const { return m_dialog; }
  Int32 elementId() const { return m_elementId; }
  void attachedTo(GeDialog* dialog, Int32 id) {
    m_dialog = dialog;
    m_elementId = id;
  }

private:
  GeDialog* m_dialog = nullptr;
  Int32 m_elementId = 0;
  std::vector<UserAreaCall> m_calls;
};

}  // namespace kvhost
