/*
 * Checks that simultaneous first requests for one logger name create a single logger.
 */
#include "base/data/Profiler.h"

#include <latch>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quillo::data {
namespace {

TEST(ProfilerConcurrencyTest, FirstRequestsFromManyThreadsShareOneLogger) {
  Profiler profiler;
  std::vector<TimelineLogger*> seen(8);
  std::latch start(static_cast<std::ptrdiff_t>(seen.size()));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      // The latch holds the threads until all eight have arrived, so their first lookups can
      // overlap.
      start.arrive_and_wait();
      seen[i] = &profiler.getTimelineLogger("shared");
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // Reading the slots is free of races after the joins.
  EXPECT_EQ(std::set<TimelineLogger*>(seen.begin(), seen.end()).size(), 1u);
}

}  // namespace
}  // namespace quillo::data
