#pragma once

#include "host/gui/GeUserArea.h"
#include "host/values/Filename.h"

namespace kvhost {
class BaseBitmap;
}

namespace pryden {

// A dialog element that shows one image file (the update dialog's banner), stretched over the
// rectangle it is drawn in. Owns its bitmap. Host main thread.
class BitmapUserArea final : public kvhost::GeUserArea {
public:
  // `path`: the full path of the image file.
  explicit BitmapUserArea(kvhost::Filename path);
  ~BitmapUserArea() override;

  // Loads the file (first frame); true when it loaded. The bitmap is kept also when it did not, so
  // the area then measures 0 by 0.
  kvhost::Bool Init() override;
  // The bitmap's size; false with 0 by 0 before Init or when the host gave no bitmap.
  kvhost::Bool GetMinSize(kvhost::Int32& width, kvhost::Int32& height) override;
  // The whole bitmap into the rectangle (x1, y1) to (x2, y2), at its size x2 - x1 by y2 - y1, then
  // the plain border around it.
  void DrawMsg(kvhost::Int32 x1, kvhost::Int32 y1, kvhost::Int32 x2, kvhost::Int32 y2,
               const kvhost::BaseContainer& message) override;

private:
  kvhost::Filename m_path;
  kvhost::BaseBitmap* m_bitmap = nullptr;
};

}  // namespace pryden
