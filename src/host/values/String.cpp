/*
 * Turns raw narrow text and numbers into a UTF-8 text value and hands it back as bytes. Incoming
 * text passes through one cleaning step before it is stored, and the counting, cutting and
 * comparing code relies on that. Number formatting works on a plain buffer first, then trims,
 * fixes the sign and pads in that order.
 */
#include "host/values/String.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/data/Text.h"

namespace kvhost {
namespace {

std::string sanitised(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = quillo::data::utf8SequenceLength(text, i);
    // A zero length means no valid sequence starts here. Only one byte is skipped, so a valid
    // character right after a bad byte is still found.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

bool isKnownEncoding(Int32 encoding) { return encoding == kEncodingDefault || encoding == kEncodingUtf8; }

// Drops a minus sign from a text whose digits are all zero ("-0", "-0.000").
void dropSignOfZero(std::string& text) {
  if (!text.empty() && text[0] == '-' &&
      text.find_first_not_of("0.", 1) == std::string::npos) {
    text.erase(0, 1);
  }
}

}  // namespace

String::String(const char* utf8) : m_text(utf8 ? sanitised(utf8) : std::string()) {}

String::String(std::string_view utf8) : m_text(sanitised(utf8)) {}

Bool String::SetCString(const char* text, Int count, Int32 encoding) {
  if (text == nullptr || !isKnownEncoding(encoding)) {
    m_text.clear();
    return false;
  }
  const std::size_t length = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
  // The cleaned copy is complete before m_text is replaced, so `text` may point into this object's
  // own bytes.
  m_text = sanitised(std::string_view(text, length));
  return true;
}

Int String::GetCStringLen(Int32 encoding) const {
  return isKnownEncoding(encoding) ? static_cast<Int>(m_text.size()) : 0;
}

void String::GetCString(char* buffer, Int capacity, Int32 encoding) const {
  if (buffer == nullptr || capacity <= 0) {
    return;
  }
  std::size_t length = isKnownEncoding(encoding) ? m_text.size() : 0;
  const auto room = static_cast<std::size_t>(capacity - 1);
  if (length > room) {
    length = room;
    // Never end in half a character: back up over continuation bytes.
    while (length > 0 && (static_cast<unsigned char>(m_text[length]) & 0xC0) == 0x80) {
      --length;
    }
  }
  std::memcpy(buffer, m_text.data(), length);
  buffer[length] = '\0';
}

Int String::GetLength() const {
  return static_cast<Int>(std::count_if(m_text.begin(), m_text.end(), [](char c) {
    // Each character has exactly one byte that is not of the form 10xxxxxx, so counting those
    // counts characters.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

Int32 String::Compare(const String& other) const {
  // Bytes compare as unsigned values, and in UTF-8 that order equals code point order.
  const int c = m_text.compare(other.m_text);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

String String::operator+(const String& other) const {
  String sum = *this;
  sum += other;
  return sum;
}

String& String::operator+=(const String& other) {
  // Joining two valid UTF-8 texts gives valid UTF-8, so no second cleaning is needed.
  m_text += other.m_text;
  return *this;
}

String String::IntToString(Int64 value) { return String(std::to_string(value)); }

String String::UIntToString(UInt64 value) { return String(std::to_string(value)); }

String String::FloatToString(Float value, Int32 digitsBefore, Int32 digitsAfter) {
  if (std::isnan(value)) {
    return String("nan");
  }
  if (std::isinf(value)) {
    return String(value < 0 ? "-inf" : "inf");
  }
  // The largest double written in full has 309 digits; the smallest subnormal 1074 decimals.
  char buffer[1200];
  char* const end = buffer + sizeof(buffer);
  std::to_chars_result written{};
  if (digitsAfter == -1) {
    written = std::to_chars(buffer, end, value, std::chars_format::fixed);
  } else {
    // The cap of 60 decimals keeps even the largest double well inside the buffer.
    const int precision = std::min(digitsAfter >= 0 ? digitsAfter : -digitsAfter, 60);
    written = std::to_chars(buffer, end, value, std::chars_format::fixed, precision);
  }
  if (written.ec != std::errc()) {
    return String("nan");
  }
  std::string text(buffer, written.ptr);
  if (digitsAfter < -1 && text.find('.') != std::string::npos) {
    // The point stops this loop, so zeros of the integer part survive: "100.000" becomes "100."
    // and then "100".
    while (text.back() == '0') {
      text.pop_back();
    }
    if (text.back() == '.') {
      text.pop_back();
    }
  }
  // Tested on the rounded text: -0.0004 with digitsAfter -3 is "-0.000", trimmed to "-0", and ends
  // as "0".
  dropSignOfZero(text);
  if (digitsBefore > 0) {
    digitsBefore = std::min(digitsBefore, 400);  // more than any double has
    const bool negative = text[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t point = std::min(text.find('.'), text.size());
    const std::size_t integerDigits = point - start;
    if (integerDigits < static_cast<std::size_t>(digitsBefore)) {
      // Zeros go in after the sign: -2.5 with digitsBefore 3 has one integer digit, so two are
      // inserted, giving "-002.5".
      text.insert(start, static_cast<std::size_t>(digitsBefore) - integerDigits, '0');
    }
  }
  return String(text);
}

String String::VectorToString(Float x, Float y, Float z, Int32 digitsBefore, Int32 digitsAfter) {
  return String("(") + FloatToString(x, digitsBefore, digitsAfter) + "; " +
         FloatToString(y, digitsBefore, digitsAfter) + "; " + FloatToString(z, digitsBefore, digitsAfter) + ")";
}

}  // namespace kvhost
