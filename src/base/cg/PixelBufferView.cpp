/*
 * Describes an image's pixels by copying its layout fields and data pointer, never the pixels
 * themselves.
 */
#include "base/cg/PixelBufferView.h"

#include "base/cg/Image.h"

namespace quillo::cg {

PixelBufferView PixelBufferView::fromImage(const Image& image) {
  PixelBufferView view;
  view.data = reinterpret_cast<const std::byte*>(image.data());
  // A size of 0 tells readers such as SphericalHarmonics that there is nothing to read.
  view.size = image.hasData() ? static_cast<std::size_t>(image.dataSize()) : 0;
  view.width = image.width;
  view.height = image.height;
  view.channelCount = image.channelCount;
  view.bitsPerPixel = image.bitsPerPixel;
  view.dataType = static_cast<std::uint8_t>(image.imageDataType);
  view.isRgbInversed = image.isRgbInversed;
  return view;
}

}  // namespace quillo::cg
