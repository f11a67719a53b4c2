/*
 * Stores an image as one float array, row after row, with the channels of a pixel side by side.
 * SetLine checks a whole line first and then converts it to floats in place, so a refused line
 * leaves the pixels untouched. pixel reads back through the same offset formula, and the two must
 * stay in step. Each SetLine call ends up in exactly one of two records, the accepted lines or the
 * refusals.
 */
#include "host/render/VPBuffer.h"

#include <algorithm>
#include <cstring>

#include "logging/Log.h"

namespace kvhost {

Int32 VPBufferChannels(Int32 type) {
  switch (type) {
    case kVPBufferRgba: return 4;
    case kVPBufferDepth:
    case kVPBufferObject: return 1;
    default: return 3;
  }
}

VPBuffer::VPBuffer(Int32 width, Int32 height) : VPBuffer(width, height, kVPBufferRgba, 32) {}

// One negative side empties both, so -1 x 5 becomes 0 x 0. The array starts at zero in every
// channel, alpha included.
VPBuffer::VPBuffer(Int32 width, Int32 height, Int32 type, Int32 bitDepth)
    : m_width(width < 0 || height < 0 ? 0 : width),
      m_height(width < 0 || height < 0 ? 0 : height),
      m_type(type),
      m_bitDepth(bitDepth),
      m_channels(VPBufferChannels(type)) {
  m_values.assign(static_cast<std::size_t>(m_width) * m_height * m_channels, 0.0f);
}

Int32 VPBuffer::GetInfo(Int32 query) const {
  switch (query) {
    case kVPGetInfoXResolution: return m_width;
    case kVPGetInfoYResolution: return m_height;
    case kVPGetInfoChannels: return m_channels;
    default: return 0;
  }
}

Bool VPBuffer::SetLine(Int32 x, Int32 y, Int32 count, const void* data, Int32 bitDepth, Bool dithering) {
  // The order matters: once x is known to lie in 0 .. width - 1, width - x cannot overflow, as x +
  // count could. With width 10 and x 8, a count of 2 fits and 3 is refused.
  const char* refusal = nullptr;
  if (data == nullptr) {
    refusal = "no data";
  } else if (bitDepth != 8 && bitDepth != 16 && bitDepth != 32) {
    refusal = "a bit depth other than 8, 16 or 32";
  } else if (count < 1) {
    refusal = "no pixels";
  } else if (x < 0) {
    refusal = "a negative start column";
  } else if (y < 0 || y >= m_height || x >= m_width) {
    refusal = "a start outside the buffer";
  } else if (count > m_width - x) {
    refusal = "a line running past the buffer's width";
  }
  if (refusal != nullptr) {
    LOG(WARNING) << "[Host] VPBuffer::SetLine(" << x << ", " << y << ", " << count << ", depth " << bitDepth
                 << ") on a " << m_width << " x " << m_height << " buffer: " << refusal;
    m_refusals.push_back({{x, y, count, bitDepth, dithering != 0}, refusal});
    return false;
  }
  const auto channels = static_cast<std::size_t>(m_channels);
  // For an RGBA buffer 10 wide, x 3 and y 2 start at float (2 * 10 + 3) * 4 = 92.
  Float32* out = m_values.data() + (static_cast<std::size_t>(y) * m_width + x) * channels;
  // The caller's data must hold this many values, which cannot be checked here: 2 RGBA pixels at
  // 16 bits take 8 values, 16 bytes.
  const auto values = static_cast<std::size_t>(count) * channels;
  for (std::size_t i = 0; i < values; ++i) {
    switch (bitDepth) {
      case 8: out[i] = static_cast<const UChar*>(data)[i] / 255.0f; break;
      case 16: {
        UInt16 v = 0;
        // Copied bytewise because the data pointer need not be aligned for the value type.
        std::memcpy(&v, static_cast<const UChar*>(data) + i * sizeof v, sizeof v);
        out[i] = v / 65535.0f;
        break;
      }
      // Only 32 bits gets here, and values outside 0 .. 1 are kept.
      default: std::memcpy(&out[i], static_cast<const UChar*>(data) + i * sizeof(Float32), sizeof(Float32)); break;
    }
  }
  m_lines.push_back({x, y, count, bitDepth, dithering != 0});
  return true;
}

std::vector<Float32> VPBuffer::pixel(Int32 x, Int32 y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
    return std::vector<Float32>(static_cast<std::size_t>(m_channels), 0.0f);
  }
  const auto* at = m_values.data() + (static_cast<std::size_t>(y) * m_width + x) * m_channels;
  return {at, at + m_channels};
}

}  // namespace kvhost
