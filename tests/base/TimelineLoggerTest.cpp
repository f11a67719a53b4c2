#include "base/data/TimelineLogger.h"

#include <string>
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

}  // namespace
}  // namespace quillo::data
