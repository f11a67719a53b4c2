#pragma once

#include <string>
#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {

// Output buffer types (the host's numbers): the RGBA image, depth, an object buffer and a named
// (multi-pass) buffer.
inline constexpr Int32 kVPBufferRgba = 1;
inline constexpr Int32 kVPBufferDepth = 100;
inline constexpr Int32 kVPBufferObject = 110;
inline constexpr Int32 kVPBufferNamed = 111;

// Info queries of VPBuffer::GetInfo (the host's numbers).
inline constexpr Int32 kVPGetInfoXResolution = 0;
inline constexpr Int32 kVPGetInfoYResolution = 1;
inline constexpr Int32 kVPGetInfoChannels = 3;

// The channels a pixel of a buffer type holds, as the renderer's target table stores them: 4 for
// the RGBA image, 1 for depth and object buffers, 3 for every other type.
Int32 VPBufferChannels(Int32 type);

// The host's render output buffer: width × height pixels of the type's channels (VPBufferChannels),
// held as floats, with the bit depth it was allocated in. SetLine writes `count` pixels of row y
// from column x, given in `bitDepth`: 32 32-bit floats (kept as they are), 16 16-bit integers
// (0 .. 65535 → 0 .. 1), 8 bytes (0 .. 255 → 0 .. 1), one per channel. A line is refused (false,
// nothing written, logged and kept with its reason among refusals()) for null data, a count below 1,
// a row outside the buffer, a start column outside it (x < 0 included), a run past its width or a
// bit depth other than 8, 16 and 32, so that an overrun shows up instead of being clipped.
// `dithering` is taken and not used (floats need none). Every accepted line is recorded. Not
// thread-safe for changes: the render writes its buffer from one thread.
class VPBuffer {
public:
  struct Line {
    Int32 x = 0;
    Int32 y = 0;
    Int32 count = 0;
    Int32 bitDepth = 0;
    bool dithering = false;
  };
  struct Refusal {
    Line line;
    std::string reason;
  };

  // Ours: a black, transparent RGBA buffer of 32 bits; a negative size makes an empty one.
  VPBuffer(Int32 width, Int32 height);
  // Ours: a buffer of that type (its channels) and bit depth.
  VPBuffer(Int32 width, Int32 height, Int32 type, Int32 bitDepth);

  Int32 GetBw() const { return m_width; }
  Int32 GetBh() const { return m_height; }
  Int32 GetBt() const { return m_bitDepth; }
  // Queries 0 (x resolution), 1 (y resolution) and 3 (channels per pixel); 0 for any other.
  Int32 GetInfo(Int32 query) const;
  Bool SetLine(Int32 x, Int32 y, Int32 count, const void* data, Int32 bitDepth, Bool dithering);

  // Ours: the type, a pixel's channel values (zeros outside), the accepted lines in order and the
  // refused ones with their reasons.
  Int32 type() const { return m_type; }
  Int32 channels() const { return m_channels; }
  std::vector<Float32> pixel(Int32 x, Int32 y) const;
  const std::vector<Line>& lines() const { return m_lines; }
  const std::vector<Refusal>& refusals() const { return m_refusals; }

private:
  Int32 m_width;
  Int32 m_height;
  Int32 m_type;
  Int32 m_bitDepth;
  Int32 m_channels;
  std::vector<Float32> m_values;
  std::vector<Line> m_lines;
  std::vector<Refusal> m_refusals;
};

}  // namespace kvhost
