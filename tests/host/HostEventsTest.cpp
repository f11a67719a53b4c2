/*
 * Posts change, special and interface events through the global calls and checks that the record
 * keeps them in posting order, with omitted flags and parameters reading as 0.
 */
#include "host/threads/HostEvents.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"

namespace kvhost {
namespace {

using HostEventsTest = test::HostTest;

TEST_F(HostEventsTest, EventsKeepTheirOrderFlagsAndParameters) {
  EventAdd();
  SpecialEventAdd(334295845);
  EventAdd(1);
  UpdateUserInterface();
  // Bit 40 would be lost if a parameter were cut to 32 bits on the way.
  SpecialEventAdd(2739366, 7, UInt{1} << 40);
  const auto events = HostEvents::events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, HostEvent::Kind::Change);
  EXPECT_EQ(events[0].value, 0);
  EXPECT_EQ(events[1].kind, HostEvent::Kind::Special);
  EXPECT_EQ(events[1].value, 334295845);
  EXPECT_EQ(events[1].p1, 0u);
  EXPECT_EQ(events[2].kind, HostEvent::Kind::Change);
  EXPECT_EQ(events[2].value, 1);
  EXPECT_EQ(events[3].kind, HostEvent::Kind::UserInterface);
  EXPECT_EQ(events[4].p1, 7u);
  EXPECT_EQ(events[4].p2, UInt{1} << 40);
}

}  // namespace
}  // namespace kvhost
