/*
 * Covers the profiler's named loggers and its application clock. Loggers are created on first
 * request and found again by name. The clock is fixed by the first start and the first stop, and
 * later calls leave both times alone.
 */
#include "base/data/Profiler.h"

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/data/Stopwatch.h"

namespace quillo::data {
namespace {

TEST(ProfilerTest, LoggersAreCreatedOnceByName) {
  Profiler profiler;
  EXPECT_FALSE(profiler.hasTimelineLogger("default"));
  // Asking whether a logger exists must not create it, and the empty name is no alias for
  // "default", as the last check repeats.
  EXPECT_FALSE(profiler.hasTimelineLogger(""));
  auto& first = profiler.getTimelineLogger("PERF-TRACE");
  EXPECT_EQ(&first, &profiler.getTimelineLogger("PERF-TRACE"));
  EXPECT_TRUE(profiler.hasTimelineLogger("PERF-TRACE"));
  auto& defaultLogger = profiler.getDefaultTimelineLogger();
  EXPECT_NE(&defaultLogger, &first);
  EXPECT_EQ(&defaultLogger, &profiler.getTimelineLogger("default"));
  EXPECT_TRUE(profiler.hasTimelineLogger("default"));
  EXPECT_FALSE(profiler.hasTimelineLogger(""));
}

TEST(ProfilerTest, InstanceIsOneObject) {
  EXPECT_EQ(&Profiler::instance(), &Profiler::instance());
}

TEST(ProfilerTest, ApplicationRuntimeIsFixedByTheFirstStop) {
  Profiler profiler;
  EXPECT_EQ(profiler.getApplicationRuntimeMs(), 0);
  profiler.stopApplication();  // before a start: no overflow, still 0
  EXPECT_EQ(profiler.getApplicationRuntimeMs(), 0);

  Profiler app;
  app.startApplication("Kalvo");
  const auto start = app.getApplicationStart();
  EXPECT_NE(start, ProfilerEntry::unsetTime);
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  // A second start replaces the name but keeps the original start time.
  app.startApplication("Kalvo Standalone");
  EXPECT_EQ(app.getApplicationStart(), start);
  EXPECT_EQ(app.getApplicationName(), "Kalvo Standalone");
  // The runtime stays 0 while the application is running; it is not a live reading.
  EXPECT_EQ(app.getApplicationRuntimeMs(), 0);

  app.stopApplication();
  const auto runtime = app.getApplicationRuntimeMs();
  // sleep_for waits at least the time given, so 3 ms is a firm lower bound, while an upper bound
  // would depend on the machine.
  EXPECT_GE(runtime, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  app.stopApplication();
  EXPECT_EQ(app.getApplicationRuntimeMs(), runtime);
}

TEST(ProfilerTest, MillisecondsSinceStart) {
  Profiler app;
  app.startApplication("Kalvo");
  const auto start = app.getApplicationStart();
  struct Case {
    std::int64_t offsetNs;
    std::int64_t ms;
  };
  // The division truncates toward zero: 999999 ns gives 0, and -1500000 ns gives -1 rather than
  // -2.
  const Case cases[] = {{0, 0}, {999999, 0}, {1000000, 1}, {81234000000, 81234}, {-1500000, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offsetNs);
    EXPECT_EQ(app.getMillisecondsSinceStart(start + c.offsetNs), c.ms);
  }
  // Subtracting a positive start from the smallest value would overflow and could turn positive,
  // so the sign is what is tested.
  EXPECT_LT(app.getMillisecondsSinceStart(std::numeric_limits<std::int64_t>::min()), 0);

  // Not started yet: the clock's own milliseconds rather than an overflow.
  Profiler early;
  EXPECT_EQ(early.getMillisecondsSinceStart(5000000000), 5000);
}

}  // namespace
}  // namespace quillo::data
