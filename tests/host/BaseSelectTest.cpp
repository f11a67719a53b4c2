/*
 * Checks how a selection of indices joins, splits and counts its ranges, and that a copy is
 * independent of its source. A single selection runs through the whole test, so each block builds
 * on the state the previous one left.
 */
#include "host/values/BaseSelect.h"

#include <gtest/gtest.h>

namespace kvhost {
namespace {

TEST(BaseSelectTest, SelectTestCountAndCopy) {
  BaseSelect s;
  EXPECT_TRUE(s.Select(3));
  EXPECT_TRUE(s.Select(5));
  EXPECT_TRUE(s.Select(4));  // joins 3 and 5 into one range
  EXPECT_TRUE(s.SelectRange(10, 12));
  EXPECT_FALSE(s.Select(-1));
  EXPECT_FALSE(s.SelectRange(5, 4));
  // 3 to 5 and 10 to 12 make 3 + 3 = 6 indices; the two rejected calls added nothing.
  EXPECT_EQ(s.GetCount(), 6);
  EXPECT_EQ(s.GetSegmentCount(), 2);
  Int32 first = 0;
  Int32 last = 0;
  ASSERT_TRUE(s.GetSegment(0, &first, &last));
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 5);
  EXPECT_FALSE(s.GetSegment(2, &first, &last));

  for (Int32 i = -1; i < 14; ++i) {
    EXPECT_EQ(s.IsSelected(i), (i >= 3 && i <= 5) || (i >= 10 && i <= 12)) << i;
  }

  EXPECT_TRUE(s.Deselect(11));  // splits a range
  EXPECT_FALSE(s.Deselect(11));
  EXPECT_EQ(s.GetCount(), 5);
  EXPECT_TRUE(s.IsSelected(10));
  EXPECT_TRUE(s.IsSelected(12));

  BaseSelect copy;
  const UInt32 before = copy.GetDirty();
  EXPECT_TRUE(s.CopyTo(&copy));
  EXPECT_TRUE(copy == s);
  EXPECT_GT(copy.GetDirty(), before);
  EXPECT_FALSE(s.CopyTo(nullptr));
  copy.DeselectAll();
  EXPECT_EQ(copy.GetCount(), 0);
  EXPECT_EQ(s.GetCount(), 5);
}

}  // namespace
}  // namespace kvhost
