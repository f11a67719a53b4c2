#include "base/data/DefaultInitAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "base/cg/Geometry.h"

namespace quillo::data {
namespace {

// Growing across the huge-page threshold moves the elements from one kind of memory to the other;
// shrinking moves them back. Each kind is freed the way it was taken (a mismatch shows under
// the sanitizers).
TEST(DefaultInitAllocatorTest, ElementsSurviveMovesAcrossTheLargeArrayThreshold) {
  using Array = cg::Geometry::IndexArray;
  Array values(1000);
  std::iota(values.begin(), values.end(), 0u);
  const std::size_t large = detail::largeArrayBytes / sizeof(std::uint32_t) + 1;
  values.resize(large, 7u);
  ASSERT_EQ(values.size(), large);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % (std::size_t{2} << 20), 0u)
      << "large arrays start on a huge-page boundary";
  EXPECT_EQ(values[999], 999u);
  EXPECT_EQ(values.back(), 7u);
  values.resize(10);
  values.shrink_to_fit();
  EXPECT_EQ(values[9], 9u);
  Array copy(values);
  EXPECT_EQ(copy, values);
}

}  // namespace
}  // namespace quillo::data
