/*
 * Checks how DescID paths are indexed, compared and built up level by level, without needing a
 * host fixture.
 */
#include "host/values/DescID.h"

#include <gtest/gtest.h>

namespace kvhost {
namespace {

TEST(DescIDTest, LevelsAndPartOf) {
  const DescID id(DescLevel(1004, 15, 0), DescLevel(2));
  EXPECT_EQ(id.GetDepth(), 2);
  EXPECT_EQ(id.GetFirstLevelId(), 1004);
  EXPECT_EQ(id[0].dtype, 15);
  EXPECT_EQ(id[1].id, 2);
  EXPECT_EQ(id[2], DescLevel());  // outside: the empty level
  EXPECT_EQ(DescID().GetFirstLevelId(), 0);

  struct Case {
    DescID part;
    DescID whole;
    bool expected;
  };
  // A level matches when the ids agree and the other parts do not contradict: 15 against an unset
  // type passes, 15 against 19 fails. Depth works one way, so a two-level id lies within its first
  // level but not the reverse, and an empty id contains nothing.
  const Case cases[] = {
      {DescID(DescLevel(1004, 15, 0)), DescID(1004), true},     // an unspecified type matches
      {DescID(1004), DescID(DescLevel(1004, 15, 0)), true},
      {DescID(DescLevel(1004, 15, 0)), DescID(DescLevel(1004, 19, 0)), false},
      {DescID(DescLevel(1004, 15, 7)), DescID(DescLevel(1004, 15, 8)), false},
      {id, DescID(1004), true},                                 // deeper ids lie within
      {DescID(1004), id, false},
      {DescID(1005), DescID(1004), false},
      {DescID(1004), DescID(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.part.IsPartOf(c.whole), c.expected)
        << c.part.GetFirstLevelId() << " depth " << c.part.GetDepth() << " in " << c.whole.GetFirstLevelId();
  }

  // Pops mirror pushes: 7, 8 loses the 8 first, and a pop at depth 0 leaves the depth at 0.
  DescID built;
  built.PushId(7);
  built.PushId(8);
  built.PopId();
  EXPECT_EQ(built, DescID(7));
  built.PopId();
  built.PopId();  // nothing left: no harm
  EXPECT_EQ(built.GetDepth(), 0);
}

}  // namespace
}  // namespace kvhost
