/*
 * Checks that a sleep on the fake clock moves the shared host time without waiting, even from
 * several threads at once, while on the real clock it blocks.
 */
#include "host/threads/HostClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "detail/HostTest.h"

namespace kvhost {
namespace {

using HostClockTest = test::ScenarioTest;

TEST_F(HostClockTest, GeSleepOnTheFakeClockReturnsAtOnceAndMovesTheTimeByItsArgument) {
  host.useFakeClock(1000);
  const auto before = std::chrono::steady_clock::now();
  GeSleep(3'600'000);  // an hour: the test would hang if it were waited
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::minutes(1));
  EXPECT_EQ(HostClock::milliseconds(), 1000 + 3'600'000);
  EXPECT_EQ(GeGetTimer(), 1000 + 3'600'000);
  EXPECT_DOUBLE_EQ(GeGetMilliSeconds(), 1000.0 + 3'600'000.0);
  // Zero and negative sleeps leave the time alone, so the clock cannot run backwards.
  GeSleep(0);
  GeSleep(-5);
  EXPECT_EQ(GeGetTimer(), 1000 + 3'600'000);

  // Sleeping threads move the clock together: every sleep counts once.
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([] {
      for (int n = 0; n < 100; ++n) {
        GeSleep(10);
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // 4 threads with 100 sleeps of 10 add 4000, giving 3,605,000; an advance lost between threads
  // would leave the reading short.
  EXPECT_EQ(HostClock::milliseconds(), 1000 + 3'600'000 + 4 * 100 * 10);
}

TEST_F(HostClockTest, OnTheRealClockGeSleepWaits) {
  const Int32 start = GeGetTimer();
  GeSleep(15);
  EXPECT_GE(GeGetTimer() - start, 15);
}

}  // namespace
}  // namespace kvhost
