#include "gl/DebugGroup.h"

#include <memory>

#include <gtest/gtest.h>

namespace quillo::gl {
namespace {

TEST(DebugGroupTest, EndsOnceWhicheverWayItEnds) {
  const auto before = DebugGroup::getEndedCount();
  {
    DebugGroup group("Cube-Face: +X");
    EXPECT_FALSE(group.isEnded());
    group.end();
    EXPECT_TRUE(group.isEnded());
    group.end();
  }
  EXPECT_EQ(DebugGroup::getEndedCount(), before + 1) << "ended explicitly, then destroyed";
  {
    auto shared = std::make_shared<qglDebugGroup>("Shadows");
  }
  EXPECT_EQ(DebugGroup::getEndedCount(), before + 2) << "ended by leaving its scope";
}

}  // namespace
}  // namespace quillo::gl
