#pragma once

#include <cstddef>
#include <cstdint>

namespace quillo::cg {

class Image;

// A read-only view of an image's pixels, rows top to bottom, channels interleaved. It does not own
// the pixels: whoever hands it out keeps them alive while it is used.
struct PixelBufferView {
  // Data type codes of the image description.
  static constexpr std::uint8_t kHalfFloat = 6;
  static constexpr std::uint8_t kFloat = 7;

  const std::byte* data = nullptr;
  std::size_t size = 0;  // bytes
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t channelCount = 0;
  std::int32_t bitsPerPixel = 0;
  std::uint8_t dataType = 0;
  bool isRgbInversed = false;  // blue, green, red order

  // The image's current pixels (no view data when it has none); valid until the image changes.
  static PixelBufferView fromImage(const Image& image);
  // Tightly packed 32-bit floats.
  static PixelBufferView fromFloats(const float* pixels, std::int32_t width, std::int32_t height,
                                    std::int32_t channelCount) {
    PixelBufferView view;
    view.data = reinterpret_cast<const std::byte*>(pixels);
    view.width = width;
    view.height = height;
    view.channelCount = channelCount;
    view.bitsPerPixel = 32 * channelCount;
    view.dataType = kFloat;
    view.size = pixels && width > 0 && height > 0 && channelCount > 0
                    ? std::size_t(width) * std::size_t(height) * std::size_t(channelCount) * sizeof(float)
                    : 0;
    return view;
  }
};

}  // namespace quillo::cg
