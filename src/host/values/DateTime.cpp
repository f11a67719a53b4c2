/*
 * Turns dates and times into text and back, driven by patterns. tokenise splits a pattern into
 * fields and literal characters, and both directions walk such a list: appendFormatted writes it
 * out, while readPattern checks text against it and stores the fields as it goes. The formatter
 * and the parser both handle the date pattern first, then one blank if both patterns are
 * populated, then the time pattern. GetDateTimeNow supplies the current local time, or the fixed
 * one when the host state holds it.
 */
#include "host/values/DateTime.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "host/HostState.h"

namespace kvhost {
namespace {

enum class Field { Year, ShortYear, Month, Day, Hour, Minute, Second };

// For a field, width is the number of pattern letters, which is also the exact number of digits
// read and the least number written; literal counts only when isField is false.
struct Token {
  bool isField = false;
  Field field = Field::Year;
  int width = 0;
  char literal = 0;
};

// Splits a pattern into fields and literal characters; "MM" is the month in a date pattern and the
// minute in a time pattern.
std::vector<Token> tokenise(std::string_view pattern, bool isTimePattern) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < pattern.size();) {
    // substr stops at the end of the pattern, so a word cut short there just fails to match.
    const auto startsWith = [&](std::string_view word) { return pattern.substr(i, word.size()) == word; };
    Token token;
    // The longer word has to be tested first; otherwise YYYY would split into two short years.
    if (!isTimePattern && startsWith("YYYY")) {
      token = {true, Field::Year, 4, 0};
    } else if (!isTimePattern && startsWith("YY")) {
      token = {true, Field::ShortYear, 2, 0};
    } else if (startsWith("MM")) {
      token = {true, isTimePattern ? Field::Minute : Field::Month, 2, 0};
    } else if (!isTimePattern && startsWith("DD")) {
      token = {true, Field::Day, 2, 0};
    } else if (isTimePattern && startsWith("HH")) {
      token = {true, Field::Hour, 2, 0};
    } else if (isTimePattern && startsWith("SS")) {
      token = {true, Field::Second, 2, 0};
    } else {
      // Letters that form no field in this kind of pattern land here too, so HH in a date pattern
      // is two literal characters.
      token.literal = pattern[i];
      tokens.push_back(token);
      ++i;
      continue;
    }
    tokens.push_back(token);
    i += static_cast<std::size_t>(token.width);
  }
  return tokens;
}

int fieldValue(const DateTime& value, Field field) {
  switch (field) {
    case Field::Year: return value.year;
    case Field::ShortYear: return value.year % 100;
    case Field::Month: return value.month;
    case Field::Day: return value.day;
    case Field::Hour: return value.hour;
    case Field::Minute: return value.minute;
    case Field::Second: return value.second;
  }
  return 0;
}

void appendFormatted(std::string& out, std::string_view pattern, bool isTimePattern, const DateTime& value) {
  for (const Token& token : tokenise(pattern, isTimePattern)) {
    if (!token.isField) {
      out += token.literal;
      continue;
    }
    std::string digits = std::to_string(fieldValue(value, token.field));
    // This only pads and does not cut: month 7 becomes 07, while a year above 9999 keeps its five
    // digits.
    if (digits.size() < static_cast<std::size_t>(token.width)) {
      digits.insert(0, static_cast<std::size_t>(token.width) - digits.size(), '0');
    }
    out += digits;
  }
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, because it indexes the table.
int daysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads one pattern from `text` at `pos`, storing each field as it is read. False at the first
// mismatch.
bool readPattern(std::string_view text, std::size_t& pos, std::string_view pattern, bool isTimePattern,
                 DateTime& value) {
  for (const Token& token : tokenise(pattern, isTimePattern)) {
    if (!token.isField) {
      if (pos >= text.size() || text[pos] != token.literal) {
        return false;
      }
      ++pos;
      continue;
    }
    // Exactly width digits are taken, so YYYYMMDD can read 20240229 without separators, while a
    // single digit followed by a dot fails for MM.
    int number = 0;
    for (int k = 0; k < token.width; ++k) {
      if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
        return false;
      }
      number = number * 10 + (text[pos] - '0');
      ++pos;
    }
    switch (token.field) {
      case Field::Year: value.year = static_cast<UInt16>(number); break;
      // Two digits are read as 2000 to 2099, so the text 99 gives 2099.
      case Field::ShortYear: value.year = static_cast<UInt16>(2000 + number); break;
      case Field::Month:
        if (number < 1 || number > 12) return false;
        value.month = static_cast<UInt16>(number);
        break;
      case Field::Day:
        // Only the widest bound applies here, because in DD.MM.YYYY the month is still unread at
        // this point; Parse does the check against the month.
        if (number < 1 || number > 31) return false;
        value.day = static_cast<UInt16>(number);
        break;
      case Field::Hour:
        if (number > 23) return false;
        value.hour = static_cast<UInt16>(number);
        break;
      case Field::Minute:
        if (number > 59) return false;
        value.minute = static_cast<UInt16>(number);
        break;
      case Field::Second:
        if (number > 59) return false;
        value.second = static_cast<UInt16>(number);
        break;
    }
  }
  return true;
}

}  // namespace

DateTime GetDateTimeNow() {
  if (const auto fixed = HostState::instance().localTime()) {
    return *fixed;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  DateTime value;
  value.year = static_cast<UInt16>(local.tm_year + 1900);
  value.month = static_cast<UInt16>(local.tm_mon + 1);
  value.day = static_cast<UInt16>(local.tm_mday);
  value.hour = static_cast<UInt16>(local.tm_hour);
  value.minute = static_cast<UInt16>(local.tm_min);
  value.second = static_cast<UInt16>(std::min(local.tm_sec, 59));  // a leap second reads as 59
  return value;
}

void DateTimeFormatter::SetFormat(const String& datePattern, const String& timePattern) {
  m_datePattern = datePattern;
  m_timePattern = timePattern;
}

String DateTimeFormatter::Format(const DateTime& value) const {
  std::string out;
  appendFormatted(out, m_datePattern.utf8(), false, value);
  if (m_datePattern.IsPopulated() && m_timePattern.IsPopulated()) {
    out += ' ';
  }
  appendFormatted(out, m_timePattern.utf8(), true, value);
  return String(out);
}

void DateTimeParser::SetFormat(const String& datePattern, const String& timePattern) {
  m_datePattern = datePattern;
  m_timePattern = timePattern;
}

Bool DateTimeParser::Parse(const String& text, DateTime& value) const {
  const std::string_view input = text.utf8();
  std::size_t pos = 0;
  // The day is checked against its month once both are known; a day the month lacks is undone.
  const DateTime before = value;
  bool complete = readPattern(input, pos, m_datePattern.utf8(), false, value);
  // Reading 31.02.2024 with DD.MM.YYYY over the default value stores day 31, which is above the 29
  // of that February, so the day goes back to 1 and the time part is not read. If the earlier day
  // does not fit the new month either, the day becomes 1.
  if (value.day > daysInMonth(value.year, value.month)) {
    value.day = before.day <= daysInMonth(value.year, value.month) ? before.day : 1;
    complete = false;
  }
  if (complete && m_datePattern.IsPopulated() && m_timePattern.IsPopulated()) {
    complete = pos < input.size() && input[pos] == ' ';
    // The step is taken even without a blank; complete is then false, and the short-circuits below
    // no longer look at pos.
    ++pos;
  }
  complete = complete && readPattern(input, pos, m_timePattern.utf8(), true, value);
  return complete && pos == input.size();
}

}  // namespace kvhost
