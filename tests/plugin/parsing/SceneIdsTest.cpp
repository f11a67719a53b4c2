/*
 * Checks the counters that number scene items by kind, and the lookups that draw ids from the
 * objects' counter and return the same id when asked again.
 */
#include "plugin/parsing/SceneIds.h"

#include <gtest/gtest.h>

namespace pryden {
namespace {

using quillo::data::Identifier;
using Counter = SceneIds::Counter;

TEST(SceneIdsTest, SixCountersTheCamerasStartingAtOne) {
  SceneIds ids;
  const Counter counters[] = {Counter::Materials, Counter::Unused, Counter::Objects,
                              Counter::Lights,    Counter::Volumes, Counter::Cameras};
  for (Counter counter : counters) {
    SCOPED_TRACE(static_cast<int>(counter));
    EXPECT_EQ(ids.current(counter), Identifier(counter == Counter::Cameras ? 1 : 0));
  }
  // nextId advances first and then returns, so a counter at 1 gives 2, and setting one to 40 below
  // makes 41 the next.
  EXPECT_EQ(ids.nextId(Counter::Cameras), Identifier(2)) << "never the preview camera's 1";
  EXPECT_EQ(ids.nextId(Counter::Lights), Identifier(1));
  EXPECT_EQ(ids.nextId(Counter::Lights), Identifier(2));
  EXPECT_EQ(ids.current(Counter::Objects), Identifier(0)) << "each kind counts on its own";
  ids.setCurrent(Counter::Materials, Identifier(40));
  EXPECT_EQ(ids.nextId(Counter::Materials), Identifier(41));
}

TEST(SceneIdsTest, SubmeshAndPairIdsComeFromTheOtherObjectsCounterAndStay) {
  SceneIds ids;
  ids.setCurrent(Counter::Objects, Identifier(10));
  // Growing the list to index 2 draws one number, not three: index 0 gets its own, 12, when it is
  // first asked for.
  EXPECT_EQ(ids.getSubmeshId(Identifier(5), 2), Identifier(11)) << "the list grows to index 2";
  EXPECT_EQ(ids.getSubmeshId(Identifier(5), 0), Identifier(12));
  EXPECT_EQ(ids.getSubmeshId(Identifier(5), 2), Identifier(11));
  EXPECT_EQ(ids.getSubmeshId(Identifier(6), 0), Identifier(13));
  EXPECT_EQ(ids.getOrCreateId(Identifier(5), Identifier(6)), Identifier(14));
  // The order of the pair matters: (6, 5) is a different key from (5, 6) and draws a new id.
  EXPECT_EQ(ids.getOrCreateId(Identifier(6), Identifier(5)), Identifier(15));
  EXPECT_EQ(ids.getOrCreateId(Identifier(5), Identifier(6)), Identifier(14));
  EXPECT_EQ(ids.current(Counter::Objects), Identifier(15));
  EXPECT_EQ(ids.current(Counter::Lights), Identifier(0));
}

}  // namespace
}  // namespace pryden
