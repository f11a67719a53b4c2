#include "base/data/TimelineLogger.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Thread.h"

namespace quillo::data {
namespace {

TEST(TimelineLoggerTest, BeginEntryStartsAndListsTheEntry) {
  TimelineLogger logger;
  auto scope = logger.beginEntry("loading", "OpenImageIO", "a.png");
  ASSERT_NE(scope, nullptr);
  const auto entries = logger.getEntries();
  ASSERT_EQ(entries.size(), 1u);
  const auto& entry = *entries[0];
  EXPECT_EQ(entry.name, "loading");
  EXPECT_EQ(entry.category, "OpenImageIO");
  EXPECT_EQ(entry.remark, "a.png");
  EXPECT_TRUE(entry.hasStarted());
  EXPECT_FALSE(entry.hasEnded());
  EXPECT_EQ(entry.threadHash, hashThreadId(platform::currentThreadId()));
  EXPECT_EQ(entry.threadName, std::to_string(platform::currentThreadId()));
  EXPECT_FALSE(entry.excluded);
  scope.reset();
  EXPECT_TRUE(entry.hasEnded());
  EXPECT_GE(entry.endNs, entry.startNs);
}

TEST(TimelineLoggerTest, ThreadHashIsFnv1aOfTheIdBytes) {
  // FNV-1a 64 of the bytes 92 10 00 00 (4242 least significant byte first).
  std::uint64_t expected = 0xcbf29ce484222325ull;
  for (unsigned char byte : {0x92, 0x10, 0x00, 0x00}) {
    expected = (expected ^ byte) * 0x100000001b3ull;
  }
  EXPECT_EQ(hashThreadId(4242), expected);
  EXPECT_NE(hashThreadId(4242), hashThreadId(4243));
}

TEST(TimelineLoggerTest, ExcludedEntriesAreLeftOutInOrder) {
  TimelineLogger logger;
  auto a = logger.beginEntry("a");
  auto b = logger.beginEntry("b");
  auto c = logger.beginEntry("c");
  b->exclude();
  const auto entries = logger.getEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->name, "a");
  EXPECT_EQ(entries[1]->name, "c");
}

TEST(TimelineLoggerTest, ClearWhileAScopeIsOpenDropsTheEntryForGood) {
  TimelineLogger logger;
  auto scope = logger.beginEntry("open");
  const auto held = logger.getEntries();
  logger.clear();
  EXPECT_TRUE(logger.getEntries().empty());
  EXPECT_TRUE(scope->stop());
  EXPECT_TRUE(held[0]->hasEnded());
  EXPECT_TRUE(logger.getEntries().empty());
  auto next = logger.beginEntry("next");
  ASSERT_EQ(logger.getEntries().size(), 1u);
  EXPECT_EQ(logger.getEntries()[0]->name, "next");
}

TEST(TimelineLoggerTest, ThreadNamesArePerThread) {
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

  TimelineLogger fresh;
  EXPECT_EQ(fresh.getThreadName(), ownId);
}

// Threads record side by side: every entry keeps the thread that began it, and each thread's entries
// stay in the order it began them.
TEST(TimelineLoggerTest, EntriesFromSeveralThreadsKeepTheirThreads) {
  TimelineLogger logger;
  constexpr int threadCount = 6;
  constexpr int entriesPerThread = 200;
  std::vector<std::uint32_t> ids(threadCount);
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&, t] {
      ids[t] = platform::currentThreadId();
      logger.setThreadName("worker-" + std::to_string(t));
      for (int i = 0; i < entriesPerThread; ++i) {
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
    EXPECT_EQ(i, next[t]++);
    EXPECT_GE(entry->startNs, lastStart[t]);
    EXPECT_TRUE(entry->hasEnded());
    lastStart[t] = entry->startNs;
  }
}

}  // namespace
}  // namespace quillo::data
