/*
 * Manages an image's pixel buffer together with its byte count. Replacing pixels starts with
 * releaseData, so a failed or empty replacement ends with no data and size 0. Declaring a size or
 * copying a header keeps the pixels only if their size still matches.
 */
#include "base/cg/Image.h"

#include <new>

namespace quillo::cg {

Image::~Image() = default;

void Image::releaseData() {
  m_data.reset();
  m_dataSize = 0;
}

bool Image::allocateData(std::uint64_t byteCount) {
  releaseData();
  if (byteCount == 0) {
    return true;
  }
  // The non-throwing form yields null when memory runs out, which the caller gets as false instead
  // of an exception.
  m_data.reset(new (std::nothrow) std::uint8_t[byteCount]);
  if (!m_data) {
    return false;
  }
  m_dataSize = byteCount;
  return true;
}

void Image::setData(std::unique_ptr<std::uint8_t[]> buffer, std::uint64_t size) {
  releaseData();
  if (buffer) {
    m_data = std::move(buffer);
    m_dataSize = size;
  }
}

void Image::setDataSize(std::uint64_t size) {
  if (m_data && size != m_dataSize) {
    m_data.reset();
  }
  m_dataSize = size;
}

void Image::copyHeader(const Image& other) {
  if (&other == this) {
    return;
  }
  name = other.name;
  width = other.width;
  height = other.height;
  depth = other.depth;
  bitsPerPixel = other.bitsPerPixel;
  imageDataType = other.imageDataType;
  channelCount = other.channelCount;
  colorSpace = other.colorSpace;
  gamma = other.gamma;
  isRgbInversed = other.isRgbInversed;
  isNativeLayout = other.isNativeLayout;
  isProfileDecoded = other.isProfileDecoded;
  setDataSize(other.m_dataSize);
}

std::uint64_t Image::expectedDataSize() const {
  if (width < 0 || height < 0 || depth < 0 || bitsPerPixel < 0) {
    return 0;
  }
  // Four factors below 2^31 stay below 2^124, so the product cannot overflow 128 bits. For
  // example, 1920 * 1080 at depth 0 and 32 bits gives 8294400 bytes.
  const unsigned __int128 bits = static_cast<unsigned __int128>(width) * static_cast<std::uint64_t>(height) *
                                 static_cast<std::uint64_t>(depth > 0 ? depth : 1) *
                                 static_cast<std::uint64_t>(bitsPerPixel);
  const unsigned __int128 bytes = bits / 8;
  return bytes > ~std::uint64_t{0} ? 0 : static_cast<std::uint64_t>(bytes);
}

}  // namespace quillo::cg
