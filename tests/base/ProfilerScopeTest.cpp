/*
 * Follows one profiler entry through the scope that times it. beginEntry opens a scope, and stop,
 * setTimes or the scope's destruction closes it, the first of them fixing the end. The tests keep
 * the entry handle from before the scope is destroyed, because they check the stamped times
 * afterwards.
 */
#include "base/data/ProfilerScope.h"

#include <gtest/gtest.h>

#include "base/data/TimelineLogger.h"

namespace quillo::data {
namespace {

class ProfilerScopeTest : public testing::Test {
protected:
  TimelineLogger m_logger;
};

TEST_F(ProfilerScopeTest, StopStampsTheEndOnce) {
  auto scope = m_logger.beginEntry("step");
  const auto entry = scope->entry();
  EXPECT_TRUE(scope->stop());
  const auto end = entry->endNs;
  EXPECT_GE(end, entry->startNs);
  EXPECT_FALSE(scope->stop());
  // Destroying a stopped scope must not stamp a later end.
  scope.reset();
  EXPECT_EQ(entry->endNs, end);
}

TEST_F(ProfilerScopeTest, DestroyingAnOpenScopeStampsTheEnd) {
  auto scope = m_logger.beginEntry("step");
  const auto entry = scope->entry();
  EXPECT_FALSE(entry->hasEnded());
  scope.reset();
  EXPECT_TRUE(entry->hasEnded());
}

TEST_F(ProfilerScopeTest, SetTimesPlacesTheIntervalAndSurvivesTheEnd) {
  auto scope = m_logger.beginEntry("gpu step");
  const auto entry = scope->entry();
  scope->setTimes(5000, 9000);
  // setTimes already supplied an end, so stop has nothing to do and returns false, and destruction
  // keeps 9000 as well.
  EXPECT_FALSE(scope->stop());
  scope.reset();
  EXPECT_EQ(entry->startNs, 5000);
  EXPECT_EQ(entry->endNs, 9000);
  EXPECT_EQ(entry->durationNs(), 4000);
}

TEST_F(ProfilerScopeTest, SetThreadMovesTheEntryToAnotherRow) {
  auto scope = m_logger.beginEntry("shadow");
  const auto entry = scope->entry();
  const auto ownHash = entry->threadHash;
  // nullopt keeps the current hash, whereas an empty name, as in the next call, does replace the
  // old one.
  scope->setThread(std::nullopt, "gpu-0: shadow");
  EXPECT_EQ(entry->threadHash, ownHash);
  EXPECT_EQ(entry->threadName, "gpu-0: shadow");
  scope->setThread(77, "");
  EXPECT_EQ(entry->threadHash, 77u);
  EXPECT_EQ(entry->threadName, "");
}

TEST_F(ProfilerScopeTest, ExcludeHidesTheEntryFromLaterCopies) {
  auto scope = m_logger.beginEntry("nothing to do");
  const auto before = m_logger.getEntries();
  scope->exclude();
  // The list copied before exclude keeps its entry; only copies taken later lack it.
  EXPECT_EQ(before.size(), 1u);
  EXPECT_TRUE(m_logger.getEntries().empty());
}

TEST_F(ProfilerScopeTest, DurationIsZeroForUnsetOrReversedTimes) {
  struct Case {
    const char* label;
    std::int64_t start;
    std::int64_t end;
    std::int64_t duration;
  };
  // The last case spans 18000000000000000000 ns, more than a signed 64-bit value holds, so the
  // duration is capped at the maximum instead of wrapping to a negative number.
  const Case cases[] = {
      {"open", 100, ProfilerEntry::unsetTime, 0},
      {"never started", ProfilerEntry::unsetTime, 100, 0},
      {"reversed", 200, 100, 0},
      {"ordinary", 100, 350, 250},
      {"far apart", -9000000000000000000, 9000000000000000000, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto scope = m_logger.beginEntry(c.label);
    scope->setTimes(c.start, c.end);
    EXPECT_EQ(scope->entry()->durationNs(), c.duration);
  }
}

}  // namespace
}  // namespace quillo::data
