#pragma once

#include <memory>
#include <string>

#include "host/values/HostTypes.h"

namespace kvhost {
class BaseBitmap;
}

namespace quillo::cg {
class Image;
}

// Host bitmaps into the renderer's images and back. Stateless; the calling thread.
namespace pryden::C4dHelper {

// The bitmap's pixels as an image, the bottom row first. Channels and pixel type follow the
// bitmap's colour mode (grey and alpha as two channels; CMYK and ACMYK read through the host's
// conversion as RGB and ARGB). Colour space and gamma: linear with gamma 1 for fewer than three
// channels, for a linear profile and for 32-bit floats converted into the linear profile; otherwise
// (and when that conversion cannot be prepared, with a WARNING) the profile's kind (1 sRGB with
// gamma 2.4, 2 linear, 0 any other profile, gamma 1). Empty, with a WARNING, for a colour mode the
// renderer has no image of ("Illegal color mode for Bitmap!") or pixels that cannot be had; empty
// for a null bitmap.
std::shared_ptr<quillo::cg::Image> toImage(const kvhost::BaseBitmap* bitmap);

// The host colour mode a bitmap needs to take the image's pixels: RGBf/ARGBf (36/37), RGBw/ARGBw
// (20/21), RGB/ARGB (4/5) by pixel type, bits per channel and channel count (alpha dropped on
// request); 0 for other channel counts and a null image, with a WARNING for an integer depth other
// than 8 and 16 bits per channel.
kvhost::Int32 colorMode(const quillo::cg::Image* image, bool ignoreAlpha);

struct BitmapFree {
  void operator()(kvhost::BaseBitmap* bitmap) const;
};
using BitmapPointer = std::unique_ptr<kvhost::BaseBitmap, BitmapFree>;

// A new bitmap with the file's image (frame -1); none, with a WARNING naming the path and the
// host's reason, when it cannot be allocated or the file does not load.
BitmapPointer loadBitmapFile(const std::string& path);

}  // namespace pryden::C4dHelper
