#include "scenemodel/RenderTargetId.h"

#include <unordered_set>

#include <gtest/gtest.h>

namespace pryden::shared {
namespace {

TEST(RenderTargetIdTest, HashMixesTypeAndShiftedId) {
  // FNV-1a of the bytes 01 00 00 00 and 00 00 00 00, computed independently.
  const std::uint64_t type1 = 0xad2aca7747985764ull;
  const std::uint64_t zero = 0x4d25767f9dce13f5ull;
  EXPECT_EQ(RenderTargetIdHash{}({1, 0}), type1 ^ (zero << 7));
  EXPECT_NE(RenderTargetIdHash{}({128, 7}), RenderTargetIdHash{}({128, 9}));
}

TEST(RenderTargetIdTest, EqualOnlyWhenBothFieldsAre) {
  std::unordered_set<RenderTargetId, RenderTargetIdHash> targets{{1, 0}, {128, 7}, {128, 7}, {128, 9}, {7, 128}};
  EXPECT_EQ(targets.size(), 4u);
  EXPECT_TRUE(targets.contains({128, 9}));
  EXPECT_FALSE(targets.contains({128, 0}));
}

}  // namespace
}  // namespace pryden::shared
