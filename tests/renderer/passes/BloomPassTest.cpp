/*
 * Checks the bloom level sizes as plain arithmetic, without creating a pass: each side is divided
 * by 2 to the power of the level, rounded down and kept at 1 or more.
 */
#include "renderer/passes/BloomPass.h"

#include <gtest/gtest.h>

namespace pryden {
namespace {

void expectLevels(int width, int height, const glm::ivec2 (&expected)[BloomPass::kLevelCount]) {
  for (int i = 0; i < BloomPass::kLevelCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(BloomPass::levelSize(width, height, i), expected[i]);
  }
}

TEST(BloomPassTest, LevelsHalveTheFullHdFrameSevenTimesFromItsOwnSize) {
  // Odd sides drop their remainder: 135 / 2 = 67, then 33 and 16.
  expectLevels(1920, 1080, {{1920, 1080}, {960, 540}, {480, 270}, {240, 135}, {120, 67}, {60, 33}, {30, 16}});
}

// 40 / 32 = 1 at level 5; at level 6 both 100 / 64 = 1 and 40 / 64 = 0 become 1.
TEST(BloomPassTest, SidesBelowTwoBecomeOne) {
  expectLevels(100, 40, {{100, 40}, {50, 20}, {25, 10}, {12, 5}, {6, 2}, {3, 1}, {1, 1}});
  expectLevels(3, 2, {{3, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}});
}

}  // namespace
}  // namespace pryden
