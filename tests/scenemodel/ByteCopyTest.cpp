#include "scenemodel/serialization/detail/ByteCopy.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace pryden::shared::detail {
namespace {

// Every byte arrives and none beside the target range is touched, whatever the distance of the
// destination above the source modulo 4 KiB (which decides between one call and pieces) and
// whether the size ends inside a piece.
TEST(ByteCopy, CopiesExactlyTheRangeAtEveryDistance) {
  constexpr std::size_t page = 4096;
  constexpr std::size_t sizes[] = {0, 1, 2047, 2048, 2049, 6000, 70001};
  constexpr std::size_t distances[] = {0, 1, 9, 63, 64, 100, 4095};
  std::vector<char> memory(3 * 70001 + 4 * page, '\0');
  char* from = memory.data() + 24;
  for (std::size_t i = 0; i < 70001; ++i) {
    from[i] = static_cast<char>(i * 7 + i / 251);
  }
  for (const auto size : sizes) {
    for (const auto distance : distances) {
      SCOPED_TRACE(testing::Message() << size << " bytes, " << distance << " above modulo 4 KiB");
      // Past the source's end, on the same page offset plus the distance.
      const auto sourceOffset = reinterpret_cast<std::uintptr_t>(from) % page;
      char* to = from + 70001 + page;
      to += (sourceOffset + distance + page - reinterpret_cast<std::uintptr_t>(to) % page) % page;
      ASSERT_EQ((reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from)) % page, distance);
      std::fill(to - 1, to + size + 1, '\x55');
      copyBytes(to, from, size);
      EXPECT_EQ(to[-1], '\x55');
      EXPECT_EQ(to[size], '\x55');
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < size; ++i) {
        wrong += to[i] != from[i] ? 1 : 0;
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

}  // namespace
}  // namespace pryden::shared::detail
