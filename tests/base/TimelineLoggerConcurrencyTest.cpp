/*
 * Checks how TimelineLogger ties names and entries to threads. A thread's name starts as its id in
 * decimal, can be replaced, and belongs to that thread within that one logger. The second test
 * lets several threads record into a shared logger and examines the entries only after all of them
 * have joined.
 */
#include "base/data/TimelineLogger.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Thread.h"

namespace quillo::data {
namespace {

TEST(TimelineLoggerConcurrencyTest, ThreadNamesArePerThread) {
  TimelineLogger logger;
  const std::string ownId = std::to_string(platform::currentThreadId());
  EXPECT_EQ(logger.getThreadName(), ownId);
  logger.setThreadName("render-thread");
  EXPECT_EQ(logger.getThreadName(), "render-thread");
  logger.setThreadName("main");
  EXPECT_EQ(logger.getThreadName(), "main");

  std::string otherName;
  std::string otherId;
  std::thread([&] {
    otherName = logger.getThreadName();
    otherId = std::to_string(platform::currentThreadId());
  }).join();
  EXPECT_EQ(otherName, otherId);
  EXPECT_NE(otherName, ownId);

  // Same thread, new logger: the name "main" does not carry over.
  TimelineLogger fresh;
  EXPECT_EQ(fresh.getThreadName(), ownId);
}

// Threads record side by side: every entry keeps the thread that began it, and each thread's entries
// stay in the order it began them.
TEST(TimelineLoggerConcurrencyTest, EntriesFromSeveralThreadsKeepTheirThreads) {
  TimelineLogger logger;
  constexpr int threadCount = 6;
  constexpr int entriesPerThread = 200;
  // Sized up front so that each thread writes only its own slot, which needs no lock; the slots
  // are read after the joins.
  std::vector<std::uint32_t> ids(threadCount);
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    // The index is captured by value because the loop goes on changing it.
    threads.emplace_back([&, t] {
      ids[t] = platform::currentThreadId();
      logger.setThreadName("worker-" + std::to_string(t));
      for (int i = 0; i < entriesPerThread; ++i) {
        // The scope dies at the end of each pass, which ends the entry before the next one begins.
        auto scope = logger.beginEntry(std::to_string(t) + ":" + std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }

  const auto entries = logger.getEntries();
  ASSERT_EQ(entries.size(), std::size_t{threadCount * entriesPerThread});
  std::vector<int> next(threadCount, 0);
  std::vector<std::int64_t> lastStart(threadCount, ProfilerEntry::unsetTime);
  for (const auto& entry : entries) {
    const auto colon = entry->name.find(':');
    const int t = std::stoi(entry->name.substr(0, colon));
    const int i = std::stoi(entry->name.substr(colon + 1));
    SCOPED_TRACE(entry->name);
    EXPECT_EQ(entry->threadName, "worker-" + std::to_string(t));
    EXPECT_EQ(entry->threadHash, hashThreadId(ids[t]));
    // Threads may interleave in the list, so each has its own expected index. A lost, repeated or
    // reordered entry fails here.
    EXPECT_EQ(i, next[t]++);
    EXPECT_GE(entry->startNs, lastStart[t]);
    EXPECT_TRUE(entry->hasEnded());
    lastStart[t] = entry->startNs;
  }
}

}  // namespace
}  // namespace quillo::data
