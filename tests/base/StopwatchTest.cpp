/*
 * Checks Stopwatch and IntervalTimer against a clock that moves only when a test says so, which
 * makes elapsed times exact without sleeping. Each test hands the fixture's clock to the object,
 * advances the counter and reads the result; the last test reads the real monotonic clock instead.
 */
#include "base/data/Stopwatch.h"

#include <gtest/gtest.h>

namespace quillo::data {
namespace {

class StopwatchTest : public testing::Test {
protected:
  // The lambda captures the fixture, so it sees later advances and must not outlive it.
  NanosecondClock clock() {
    return [this] { return m_nowNs; };
  }
  void advanceMs(std::int64_t ms) { m_nowNs += ms * 1000000; }
  std::int64_t m_nowNs = 5000000000;
};

TEST_F(StopwatchTest, NeverStartedIsZero) {
  Stopwatch watch(false, clock());
  advanceMs(50);
  EXPECT_EQ(watch.elapsedMs(), 0);
}

TEST_F(StopwatchTest, RunningAndStopped) {
  Stopwatch watch(true, clock());
  advanceMs(30);
  EXPECT_EQ(watch.elapsedMs(), 30);
  advanceMs(10);
  EXPECT_EQ(watch.elapsedMs(true), 40);
  advanceMs(100);
  EXPECT_EQ(watch.elapsedMs(), 40);
  watch.stop();  // not running: keeps the first stop
  EXPECT_EQ(watch.elapsedMs(), 40);
}

TEST_F(StopwatchTest, PartialMillisecondsAreTruncated) {
  Stopwatch watch(true, clock());
  m_nowNs += 1999999;
  EXPECT_EQ(watch.elapsedMs(), 1);
}

TEST_F(StopwatchTest, IntervalTimerWithRestart) {
  IntervalTimer timer(1000, true, clock());
  advanceMs(999);
  EXPECT_FALSE(timer.hasElapsed(true));
  advanceMs(1);
  // The limit is inclusive: 999 + 1 ms reaches 1000. This also shows that the failed check before
  // it did not restart the interval.
  EXPECT_TRUE(timer.hasElapsed(true));
  EXPECT_FALSE(timer.hasElapsed(true));
  advanceMs(1000);
  EXPECT_TRUE(timer.hasElapsed(true));
}

TEST_F(StopwatchTest, IntervalTimerWithoutRestartKeepsAnsweringTrue) {
  IntervalTimer timer(1000, true, clock());
  advanceMs(1500);
  EXPECT_TRUE(timer.hasElapsed(false));
  EXPECT_TRUE(timer.hasElapsed(false));
  timer.restart();
  EXPECT_FALSE(timer.hasElapsed(false));
}

TEST_F(StopwatchTest, MonotonicClockMoves) {
  const auto first = monotonicNanoseconds();
  EXPECT_GE(monotonicNanoseconds(), first);
}

}  // namespace
}  // namespace quillo::data
