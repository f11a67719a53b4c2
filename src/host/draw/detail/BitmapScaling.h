#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {
class BaseBitmap;
}

namespace kvhost::detail {

// A rectangle of a bitmap: its left and top pixel and its size (both positive).
struct PixelRect {
  Int32 x = 0;
  Int32 y = 0;
  Int32 width = 0;
  Int32 height = 0;
};

// The scaling BaseBitmap.h writes down: `from` of `source` onto `to` of `destination`, colour values
// multiplied by intensity / 256, filtered (box down, bilinear up) or, without `sample`, the nearest
// pixel. The rectangles lie inside their bitmaps; false when the modes do not convert.
bool scaleRect(const BaseBitmap& source, const PixelRect& from, BaseBitmap& destination, const PixelRect& to,
               Int32 intensity, bool sample);

}  // namespace kvhost::detail
