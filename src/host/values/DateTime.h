#pragma once

#include "host/values/String.h"

namespace kvhost {

// The host's six-field local date and time. The default is 2000-01-01 00:00:00, where the host's
// parser starts.
struct DateTime {
  UInt16 year = 2000;
  UInt16 month = 1;   // 1 to 12
  UInt16 day = 1;     // 1 to 31
  UInt16 hour = 0;    // 0 to 23
  UInt16 minute = 0;  // 0 to 59
  UInt16 second = 0;  // 0 to 59

  bool operator==(const DateTime&) const = default;
};

// The host's current local date and time: the clock's, or the time the scenario set
// (HostState::setLocalTime).
DateTime GetDateTimeNow();

// Format patterns (ours, as the host reads them): in the date pattern YYYY is the four-digit year,
// YY its last two digits, MM the month and DD the day; in the time pattern HH is the hour, MM the
// minute and SS the second; every number is written with leading zeros to its pattern's width, and
// every other character stands for itself. A formatted date-time is the date part, one blank and
// the time part; when one pattern is empty its part and the blank are left out.
class DateTimeFormatter {
public:
  void SetFormat(const String& datePattern, const String& timePattern);
  String Format(const DateTime& value) const;

private:
  String m_datePattern;
  String m_timePattern;
};

// Reads a text written with the same patterns. The fields are read from left to right; reading
// stops at the first character that does not fit the pattern or at a number outside its range
// (month 1 to 12, a day the month has, hour 0 to 23, minute and second 0 to 59). The fields read
// before that point are stored; the others keep the value they had, so a parse that starts from the
// default date-time keeps 2000-01-01 00:00:00 for what it could not read. Answers whether the whole
// text was read; text left over after both patterns also counts as a failure.
class DateTimeParser {
public:
  void SetFormat(const String& datePattern, const String& timePattern);
  Bool Parse(const String& text, DateTime& value) const;

private:
  String m_datePattern;
  String m_timePattern;
};

}  // namespace kvhost
