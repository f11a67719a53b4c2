/*
 * Checks that date and time patterns work the same in both directions, and what a failed parse
 * leaves behind. Most tests share one pattern pair, while the last one replaces the host's local
 * time and then hands it back to the real clock.
 */
#include "host/values/DateTime.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"

namespace kvhost {
namespace {

using DateTimeTest = test::HostTest;

// The patterns the plug-in's preferences use, the time pattern with its double colon.
const char* const kDatePattern = "DD.MM.YYYY";
const char* const kTimePattern = "HH::MM:SS";

TEST_F(DateTimeTest, FormatAndParseRoundTrip) {
  DateTimeFormatter formatter;
  formatter.SetFormat(kDatePattern, kTimePattern);
  DateTimeParser parser;
  parser.SetFormat(kDatePattern, kTimePattern);

  const DateTime values[] = {
      {2021, 12, 24, 14, 5, 9},
      {2000, 1, 1, 0, 0, 0},
      {2024, 2, 29, 23, 59, 59},
      {1999, 7, 3, 8, 30, 0},
  };
  // Formatting and parsing must cancel out, with leap day, midnight and the last second of a day
  // among the values.
  for (const auto& value : values) {
    const String text = formatter.Format(value);
    SCOPED_TRACE(text.utf8());
    DateTime parsed;
    EXPECT_TRUE(parser.Parse(text, parsed));
    EXPECT_EQ(parsed, value);
  }
  EXPECT_EQ(formatter.Format(values[0]).utf8(), "24.12.2021 14::05:09");
}

TEST_F(DateTimeTest, TextThatDoesNotParseKeepsWhatWasNotRead) {
  DateTimeParser parser;
  parser.SetFormat(kDatePattern, kTimePattern);
  struct Case {
    const char* text;
    DateTime expected;
  };
  // Fields are stored as they are read, and the rest stay at 2000-01-01 00:00:00. For "24.13.2021"
  // the day 24 is kept, 13 is refused, and the year after it is not reached. "31.02.2021" keeps
  // year and month but falls back to day 1, and its time is not read. Trailing text fails the
  // parse although every field was filled.
  const Case cases[] = {
      {"", {2000, 1, 1, 0, 0, 0}},
      {"yesterday", {2000, 1, 1, 0, 0, 0}},
      {"24.12.2021", {2021, 12, 24, 0, 0, 0}},               // the time is missing
      {"24.12.2021 14:05:09", {2021, 12, 24, 14, 0, 0}},      // a single colon where two belong
      {"24.13.2021 14::05:09", {2000, 1, 24, 0, 0, 0}},       // no month 13
      {"31.02.2021 10::00:00", {2021, 2, 1, 0, 0, 0}},        // February has no 31st
      {"24.12.2021 14::05:09 extra", {2021, 12, 24, 14, 5, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime value;
    EXPECT_FALSE(parser.Parse(c.text, value));
    EXPECT_EQ(value, c.expected);
  }
}

TEST_F(DateTimeTest, PatternsWithOnePart) {
  DateTimeFormatter formatter;
  formatter.SetFormat("YYYY-MM-DD", "");
  EXPECT_EQ(formatter.Format({2021, 3, 4, 5, 6, 7}).utf8(), "2021-03-04");
  formatter.SetFormat("", "HH:MM");
  EXPECT_EQ(formatter.Format({2021, 3, 4, 5, 6, 7}).utf8(), "05:06");
  DateTimeParser parser;
  // A two-digit year lands in this century: 21 becomes 2021. With no time pattern the time stays
  // at midnight.
  parser.SetFormat("YY/MM/DD", "");
  DateTime value;
  EXPECT_TRUE(parser.Parse("21/03/04", value));
  EXPECT_EQ(value, (DateTime{2021, 3, 4, 0, 0, 0}));
}

TEST_F(DateTimeTest, NowIsTheClockOrTheTimeTheScenarioSet) {
  const DateTime fixed{2020, 6, 15, 12, 0, 30};
  HostState::instance().setLocalTime(fixed);
  EXPECT_EQ(GetDateTimeNow(), fixed);
  // An empty optional removes the fixed time. The clock's answer varies, so only loose bounds are
  // checked.
  HostState::instance().setLocalTime(std::nullopt);
  const DateTime now = GetDateTimeNow();
  EXPECT_GE(now.year, 2023);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
}

}  // namespace
}  // namespace kvhost
