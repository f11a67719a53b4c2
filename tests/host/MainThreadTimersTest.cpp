#include "host/threads/MainThreadTimers.h"

#include <gtest/gtest.h>

#include <vector>

#include "detail/HostTest.h"
#include "host/MessageIds.h"
#include "host/plugins/MessageData.h"
#include "host/plugins/Registration.h"
#include "host/threads/HostClock.h"

namespace kvhost {
namespace {

using MainThreadTimersTest = test::ScenarioTest;

struct Timer : MessageData {
  Int32 interval;
  std::vector<Int64>* fired;
  Timer(Int32 i, std::vector<Int64>* f) : interval(i), fired(f) {}
  Int32 GetTimer() override { return interval; }
  Bool CoreMessage(Int32 id, const BaseContainer& message) override {
    if (id == MSG_TIMER && message.GetEntryCount() == 0) {
      fired->push_back(HostClock::milliseconds());
    }
    return true;
  }
};

TEST_F(MainThreadTimersTest, TimerFiresOnceItsIntervalHasPassedOnTheHostClock) {
  std::vector<Int64> fired;
  auto* timer = new Timer(5000, &fired);
  ASSERT_TRUE(RegisterMessagePlugin(5001, "Timer", 0, timer));
  host.useFakeClock(1000);
  EXPECT_EQ(host.pollTimers(), 0);  // the first poll starts the timer
  host.advanceClock(4999);
  EXPECT_EQ(host.pollTimers(), 0);
  EXPECT_TRUE(fired.empty());
  host.advanceClock(1);
  EXPECT_EQ(host.pollTimers(), 1);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0], 6000);
  // The next interval counts from the delivery.
  host.advanceClock(4999);
  EXPECT_EQ(host.pollTimers(), 0);
  host.advanceClock(1);
  EXPECT_EQ(host.pollTimers(), 1);
  // An interval of 0 stops the timer; a new interval starts anew at the next poll.
  timer->interval = 0;
  host.advanceClock(20000);
  EXPECT_EQ(host.pollTimers(), 0);
  timer->interval = 100;
  EXPECT_EQ(host.pollTimers(), 0);
  host.advanceClock(100);
  EXPECT_EQ(host.pollTimers(), 1);
}

TEST_F(MainThreadTimersTest, RunningTheTimersStepsTheFakeClock) {
  std::vector<Int64> fast;
  std::vector<Int64> slow;
  ASSERT_TRUE(RegisterMessagePlugin(5001, "Fast", 0, new Timer(30, &fast)));
  ASSERT_TRUE(RegisterMessagePlugin(5002, "Slow", 0, new Timer(100, &slow)));
  host.useFakeClock(0);
  EXPECT_EQ(host.runTimers(250, 7), 7 + 2);
  EXPECT_EQ(HostClock::milliseconds(), 250);  // the last step is cut to end there
  // Polls come every 7 ms, so a timer fires at the first poll its interval has passed by.
  EXPECT_EQ(fast, (std::vector<Int64>{35, 70, 105, 140, 175, 210, 245}));
  EXPECT_EQ(slow, (std::vector<Int64>{105, 210}));
}

}  // namespace
}  // namespace kvhost
