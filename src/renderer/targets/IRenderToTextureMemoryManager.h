#pragma once

#include <cstdint>

namespace pryden {

// The shadow memory keeps one depth texture array per shadow-map size. Only the mapping from a
// size to its slot is here so far; the pool itself comes with the shadow maps.
class IRenderToTextureMemoryManager {
public:
  static constexpr std::int32_t MIN_SIZE_PX = 256;
  static constexpr std::int32_t MAX_SIZE_PX = 16384;

  // The slot of a size: log2(size) - 8 for a power of two from 256 to 16384. -1, logged at WARNING,
  // for 0, a size that is not a power of two, and sizes out of that range.
  static std::int32_t getSamplerIndex(std::int32_t size);
};

}  // namespace pryden
