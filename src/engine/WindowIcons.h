#pragma once

#include <cstdint>
#include <vector>

namespace pryden {

// A square RGBA image, 8 bits per channel, rows top to bottom.
struct WindowIcon {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

inline constexpr int windowIconCount = 6;

// The program's icon at 16, 32, 48, 64, 128 and 256 pixels, in that order; drawn once, then kept.
const std::vector<WindowIcon>& windowIcons();

}  // namespace pryden
