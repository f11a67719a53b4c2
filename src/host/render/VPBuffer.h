#pragma once

#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {

// The host's render output buffer: width × height pixels of red, green, blue and alpha, held as
// floats. SetLine writes `count` pixels of row y from column x, given in `bitDepth`: 32 four
// 32-bit floats a pixel (kept as they are), 16 four 16-bit integers (0 .. 65535 → 0 .. 1), 8 four
// bytes (0 .. 255 → 0 .. 1). A line is refused (false, nothing written, logged) for null data, a
// count below 1, a row outside the buffer, a start column outside it, a run past its width or
// another bit depth. `dithering` is taken and not used (floats need none). Every accepted line is
// recorded. Not thread-safe for changes: the render writes its buffer from one thread.
class VPBuffer {
public:
  struct Line {
    Int32 x = 0;
    Int32 y = 0;
    Int32 count = 0;
    Int32 bitDepth = 0;
    bool dithering = false;
  };

  // Ours: a black, transparent buffer; a negative size makes an empty one.
  VPBuffer(Int32 width, Int32 height);

  Int32 GetBw() const { return m_width; }
  Int32 GetBh() const { return m_height; }
  Bool SetLine(Int32 x, Int32 y, Int32 count, const void* data, Int32 bitDepth, Bool dithering);

  // Ours: a pixel's four values (zeros outside) and the accepted lines in order.
  std::vector<Float32> pixel(Int32 x, Int32 y) const;
  const std::vector<Line>& lines() const { return m_lines; }

private:
  Int32 m_width;
  Int32 m_height;
  std::vector<Float32> m_values;
  std::vector<Line> m_lines;
};

}  // namespace kvhost
