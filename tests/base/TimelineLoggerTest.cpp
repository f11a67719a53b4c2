/*
 * Checks TimelineLogger in three stages: recording, where beginEntry returns a scope that ends its
 * entry when destroyed; aggregation, where buildSummary groups entries by category and name and
 * measures their span; and output, through printSummary, printEventTable and log(). The summary
 * tests pass in hand-made entries with fixed times, so printed text can be compared exactly. The
 * log tests begin entries on a logger and then set the times that matter. Excluded entries are
 * left out by getEntries and log(), yet buildSummary counts those it is handed.
 */
#include "base/data/TimelineLogger.h"

#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Thread.h"
#include "support/LogCapture.h"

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
  // The list shares ownership of the entry, so the reference outlives the scope and shows the end
  // time that the scope's destruction sets.
  scope.reset();
  EXPECT_TRUE(entry.hasEnded());
  EXPECT_GE(entry.endNs, entry.startNs);
}

TEST(TimelineLoggerTest, ThreadHashIsFnv1aOfTheIdBytes) {
  // FNV-1a 64 of the bytes 92 10 00 00 (4242 least significant byte first).
  std::uint64_t expected = 0xcbf29ce484222325ull;
  // FNV-1a xors the byte in first and multiplies afterwards, with the unsigned product wrapping
  // modulo 2^64. The two zero bytes still change the hash, since the multiplication runs for them
  // too.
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
  // Exclusion takes effect on the next listing, even though the entry is still open.
  b->exclude();
  const auto entries = logger.getEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->name, "a");
  EXPECT_EQ(entries[1]->name, "c");
}

TEST(TimelineLoggerTest, ClearWhileAScopeIsOpenDropsTheEntryForGood) {
  TimelineLogger logger;
  auto scope = logger.beginEntry("open");
  // This copy of the list keeps the entry alive past clear(), so its end can still be observed.
  const auto held = logger.getEntries();
  logger.clear();
  EXPECT_TRUE(logger.getEntries().empty());
  // Stopping after clear() still ends the entry, but does not put it back in the list.
  EXPECT_TRUE(scope->stop());
  EXPECT_TRUE(held[0]->hasEnded());
  EXPECT_TRUE(logger.getEntries().empty());
  auto next = logger.beginEntry("next");
  ASSERT_EQ(logger.getEntries().size(), 1u);
  EXPECT_EQ(logger.getEntries()[0]->name, "next");
}

// An entry of the given times in microseconds; none leaves the time unset.
std::shared_ptr<ProfilerEntry> entry(const std::string& category, const std::string& name,
                                     std::optional<std::int64_t> startUs, std::optional<std::int64_t> endUs,
                                     bool instant = false) {
  auto made = std::make_shared<ProfilerEntry>();
  made->category = category;
  made->name = name;
  made->instant = instant;
  if (startUs) {
    made->startNs = *startUs * 1'000;
  }
  if (endUs) {
    made->endNs = *endUs * 1'000;
  }
  return made;
}

std::string summaryOf(ProfilerEntryList entries) {
  std::ostringstream out;
  TimelineLogger::printSummary(std::move(entries), out);
  return out.str();
}

// One table line as printEventTable pads it.
std::string line(const std::string& category, const std::string& name, const std::string& events, const std::string& us,
                 const std::string& ms, const std::string& share) {
  // Text wider than its column is returned whole and pushes the rest of the line to the right,
  // rather than being cut.
  auto padRight = [](std::string text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
  };
  auto padLeft = [](std::string text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
  };
  return padRight(category, 16) + " : " + padRight(name, 25) + " : " + padLeft(events, 12) + " : " + padLeft(us, 10) +
         " us " + padLeft(ms, 7) + " ms " + padLeft(share, 10) + " %\n";
}

TEST(TimelineLoggerTest, SummaryOfTwoEntriesOfOneNameOverTheirSpan) {
  // 1,500 us and 2,500 us of one name, the first starting at 0 and the second ending at 10,000 us.
  const std::string printed = summaryOf({entry("render", "frame", 0, 1'500), entry("render", "frame", 7'500, 10'000)});
  EXPECT_EQ(printed,
            "render           : frame                     :     2 events :       4000 us       4 ms      40.00 %\n"
            "2 events, total duration: 10000 us, 10 ms\n"
            "Wall clock: 0 min 0 sec\n");
}

TEST(TimelineLoggerTest, SummaryOfNothingReportsZeroes) {
  EXPECT_EQ(summaryOf({}), "0 events, total duration: 0 us, 0 ms\nWall clock: 0 min 0 sec\n");
  // A null entry is skipped and not counted.
  EXPECT_EQ(summaryOf({nullptr}), "0 events, total duration: 0 us, 0 ms\nWall clock: 0 min 0 sec\n");
}

TEST(TimelineLoggerTest, SummaryOrdersCategoriesAndNamesByBytesAndPrintsLongTextsWhole) {
  // 24 characters, more than the 16 of the category column.
  const std::string longCategory = "a category of twenty-six";
  const std::string printed =
      summaryOf({entry("b", "y", 0, 1'000), entry("B", "z", 0, 1'000), entry("b", "Y", 0, 1'000),
                 entry(longCategory, "x", 0, 1'000), entry("b", "y", 1'000, 2'000)});
  // Byte order puts "B" before "a" and "a" before "b", and likewise "Y" before "y". The span is
  // 2,000 us, so one 1,000 us entry is 50 %. Entries that overlap are summed separately, so the
  // shares can add up to more than 100 %.
  EXPECT_EQ(printed, line("B", "z", "1 events", "1000", "1", "50.00") +
                         line("a category of twenty-six", "x", "1 events", "1000", "1", "50.00") +
                         line("b", "Y", "1 events", "1000", "1", "50.00") +
                         line("b", "y", "2 events", "2000", "2", "100.00") +
                         "5 events, total duration: 2000 us, 2 ms\nWall clock: 0 min 0 sec\n");
}

TEST(TimelineLoggerTest, BuildSummaryCountsOpenAndExcludedEntriesButNoInstantOnes) {
  auto excluded = entry("io", "read", 100, 600);
  excluded->excluded = true;
  TimelineSummary summary;
  summary.spanUs = 99;  // replaced, not added to
  TimelineLogger::buildSummary(summary, {entry("io", "read", 0, 300), excluded, entry("io", "open", 200, std::nullopt),
                                         entry("io", "read", 50'000, 50'000, /*instant=*/true),
                                         entry("mark", "tick", 70'000, 70'000, /*instant=*/true)});
  // The span runs from the earliest start, 0, to the latest end, 600, which belongs to the
  // excluded entry.
  EXPECT_EQ(summary.spanUs, 600u) << "instant entries do not stretch the span";
  // The "mark" category holds only an instant entry, so it gets no group at all.
  ASSERT_EQ(summary.categories.size(), 1u);
  const auto& io = summary.categories.at("io");
  ASSERT_EQ(io.size(), 2u);
  EXPECT_EQ(io.at("read").count, 2u);
  // 300 us from the first entry plus 600 - 100 = 500 us from the excluded one.
  EXPECT_EQ(io.at("read").totalUs, 800u);
  EXPECT_EQ(io.at("read").sample.name, "read");
  EXPECT_EQ(io.at("read").sample.category, "io");
  EXPECT_EQ(io.at("open").count, 1u) << "an open entry counts once";
  EXPECT_EQ(io.at("open").totalUs, 0u) << "and lasts nothing yet";
}

TEST(TimelineLoggerTest, EntriesWithoutAnyEndSpanNothingAndShareNothing) {
  // Measured from the unset end (the smallest 64-bit value), the span would leave the 64-bit range.
  TimelineSummary summary;
  TimelineLogger::buildSummary(summary,
                               {entry("gpu", "wait", 5'000, std::nullopt), entry("gpu", "wait", 9'000, std::nullopt)});
  EXPECT_EQ(summary.spanUs, 0u);
  // With a span of zero the share is printed as 0.00, so the division by the span must be guarded.
  EXPECT_EQ(summaryOf({entry("gpu", "wait", 5'000, std::nullopt), entry("gpu", "wait", 9'000, std::nullopt)}),
            line("gpu", "wait", "2 events", "0", "0", "0.00") +
                "2 events, total duration: 0 us, 0 ms\nWall clock: 0 min 0 sec\n");
  // Nor does an entry whose start is unset stretch the span back to the smallest 64-bit value.
  TimelineLogger::buildSummary(summary,
                               {entry("gpu", "wait", std::nullopt, 4'000), entry("gpu", "wait", 1'000, 2'000)});
  // The entry without a start still supplies the latest end, 4,000, while the earliest known start
  // is 1,000: 4,000 - 1,000 = 3,000.
  EXPECT_EQ(summary.spanUs, 3'000u);
}

TEST(TimelineLoggerTest, WallClockGivesMinutesAndTheSecondsLeft) {
  // 125.5 seconds are 2 minutes and 5.5 seconds; the half second is cut, not rounded. The wall
  // clock line comes from the span of the entries, not from the time the test takes.
  const std::string printed = summaryOf({entry("run", "all", 0, 125'500'000)});
  EXPECT_NE(printed.find("1 events, total duration: 125500000 us, 125500 ms\nWall clock: 2 min 5 sec\n"),
            std::string::npos)
      << printed;
}

TEST(TimelineLoggerTest, PrintEventTableLeavesFixedPointAndRightAlignmentOn) {
  std::ostringstream out;
  TimelineSummary summary;
  TimelineLogger::buildSummary(summary, {entry("a", "b", 0, 10)});
  TimelineLogger::printEventTable(summary, out);
  // This empties the text but leaves the stream's formatting alone, so the next output shows what
  // printEventTable left behind: fixed notation with two decimals, aligned right. Code that goes
  // on writing to the same stream gets that format too.
  out.str("");
  out << std::setw(6) << 1.5;
  EXPECT_EQ(out.str(), "  1.50");
}

// The texts of the records TimelineLogger::log wrote, each checked to come from it at INFO.
std::vector<std::string> loggedTexts(const kalvo::test::LogCapture& capture) {
  std::vector<std::string> texts;
  for (const auto& message : capture.messages()) {
    // Records from other functions are passed over, so unrelated logging does not upset the
    // comparison.
    if (message.function == "quillo::data::TimelineLogger::log") {
      EXPECT_EQ(message.level, logging::Level::Info) << message.text;
      texts.push_back(message.text);
    }
  }
  return texts;
}

TEST(TimelineLoggerTest, LogWritesEachKeptEntryTheTotalAndTheFirstToLastSpan) {
  TimelineLogger logger;
  auto load = logger.beginEntry("load", "io", "a.png");
  load->setTimes(1'000'000, 3'700'000);  // 2.7 ms counts 2
  auto skipped = logger.beginEntry("skipped", "io");
  // At 50 ms and starting from 0, this entry would visibly change both the total and the span if
  // exclusion failed.
  skipped->setTimes(0, 50'000'000);
  skipped->exclude();
  auto decode = logger.beginEntry("decode", "image");
  decode->setTimes(4'000'000, 9'999'999);  // 5.99 ms counts 5
  kalvo::test::LogCapture capture;
  logger.log();
  // The total adds the already truncated durations, 2 + 5 = 7; the exact times would sum to about
  // 8.7 ms. The span goes from 1,000,000 to 9,999,999 ns, about 8.99 ms, and is cut to 8.
  EXPECT_EQ(loggedTexts(capture),
            (std::vector<std::string>{"io, load: 2 ms (a.png)", "image, decode: 5 ms", "Total (Accumulated): 7 ms",
                                      "First - Last Entry duration: 8ms"}));
}

TEST(TimelineLoggerTest, LogOfOneEntryOrNoneWritesNoSpanAndAnOpenEntryCountsNothing) {
  {
    TimelineLogger logger;
    kalvo::test::LogCapture capture;
    logger.log();
    // The total is written even for an empty logger.
    EXPECT_EQ(loggedTexts(capture), (std::vector<std::string>{"Total (Accumulated): 0 ms"}));
  }
  {
    TimelineLogger logger;
    auto only = logger.beginEntry("only", "one");
    only->setTimes(0, 3'000'000);
    auto excluded = logger.beginEntry("excluded", "one");
    excluded->exclude();
    kalvo::test::LogCapture capture;
    logger.log();
    // Only kept entries count towards the two that the span line needs, so the excluded one does
    // not bring it out.
    EXPECT_EQ(loggedTexts(capture), (std::vector<std::string>{"one, only: 3 ms", "Total (Accumulated): 3 ms"}));
  }
  {
    TimelineLogger logger;
    auto done = logger.beginEntry("done", "step");
    done->setTimes(0, 2'000'000);
    auto open = logger.beginEntry("open", "step");  // still running: no end to measure the span to
    kalvo::test::LogCapture capture;
    logger.log();
    // Two kept entries do bring out the span line, but it reads 0 because the last of them has no
    // end, although the first lasted 2 ms.
    EXPECT_EQ(loggedTexts(capture),
              (std::vector<std::string>{"step, done: 2 ms", "step, open: 0 ms", "Total (Accumulated): 2 ms",
                                        "First - Last Entry duration: 0ms"}));
  }
}

}  // namespace
}  // namespace quillo::data
