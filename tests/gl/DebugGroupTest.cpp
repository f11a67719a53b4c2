/*
 * Checks that ending a debug group by hand is final: a second end() leaves it ended.
 */
#include "gl/DebugGroup.h"

#include <gtest/gtest.h>

namespace quillo::gl {
namespace {

TEST(DebugGroupTest, EndIsFinal) {
  qglDebugGroup group("Cube-Face: +X");
  EXPECT_FALSE(group.isEnded());
  group.end();
  EXPECT_TRUE(group.isEnded());
  group.end();
  EXPECT_TRUE(group.isEnded());
}

}  // namespace
}  // namespace quillo::gl
