#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "host/values/HostTypes.h"

namespace kvhost {

// The host's narrow-text encoding selectors. The default 8-bit encoding (0) is UTF-8 here too, so
// both selectors give the same bytes; any other selector converts nothing (an empty text).
inline constexpr Int32 kEncodingDefault = 0;
inline constexpr Int32 kEncodingUtf8 = 4;

// The host's text. Held as UTF-8; bytes that are not valid UTF-8 are taken in as U+FFFD, so every
// text the host gives out is valid UTF-8 and its conversions to wide text cannot fail. Comparison
// is by code points.
class String {
public:
  String() = default;
  String(const char* utf8);  // NOLINT: the host's strings are built from literals everywhere
  String(std::string_view utf8);  // NOLINT
  String(const std::string& utf8) : String(std::string_view(utf8)) {}  // NOLINT

  // Replaces the text with `count` bytes of `text` (up to the first zero byte when count is -1) in the
  // given encoding. An unknown encoding or a null text gives the empty text and false.
  Bool SetCString(const char* text, Int count = -1, Int32 encoding = kEncodingDefault);
  // The narrow text's length in bytes, without a terminator; 0 for an unknown encoding.
  Int GetCStringLen(Int32 encoding = kEncodingDefault) const;
  // Writes the narrow text and a terminating zero into `buffer` of `capacity` bytes, cut on a
  // character boundary when it does not fit; an unknown encoding writes the empty text. Nothing is
  // written when the buffer is null or has no room.
  void GetCString(char* buffer, Int capacity, Int32 encoding = kEncodingDefault) const;

  Bool IsEmpty() const { return m_text.empty(); }
  Bool IsPopulated() const { return !m_text.empty(); }
  // Number of characters (code points).
  Int GetLength() const;

  Int32 Compare(const String& other) const;  // -1, 0 or 1
  bool operator==(const String& other) const { return m_text == other.m_text; }
  std::strong_ordering operator<=>(const String& other) const { return m_text <=> other.m_text; }
  String operator+(const String& other) const;
  String& operator+=(const String& other);

  // Number to text. IntToString writes the signed decimal, UIntToString the unsigned one.
  static String IntToString(Int64 value);
  static String UIntToString(UInt64 value);
  // A double as text, never with an exponent:
  //   digitsAfter >= 0: exactly that many digits after the decimal point (rounded);
  //   digitsAfter == -1: the shortest text that reads back as the same double (1.0 gives "1",
  //                      0.1 gives "0.1", 1e-7 gives "0.0000001");
  //   digitsAfter < -1: at most -digitsAfter digits after the point, trailing zeros and a trailing
  //                     point left out (the form the host's value dumps use with -3: 0.12345 gives
  //                     "0.123", 2.5 gives "2.5", 2.0 gives "2").
  // digitsBefore > 0 pads the integer part with zeros to that many digits (at most 400). Not-a-number gives "nan",
  // the infinities "inf" and "-inf"; a negative value that rounds to zero is written without sign.
  static String FloatToString(Float value, Int32 digitsBefore = -1, Int32 digitsAfter = -3);
  // "(x; y; z)" with each component as FloatToString with the same digits.
  static String VectorToString(Float x, Float y, Float z, Int32 digitsBefore = -1, Int32 digitsAfter = -3);

  // Ours: the text as UTF-8, for the host's own code and for tests.
  const std::string& utf8() const { return m_text; }

private:
  std::string m_text;
};

}  // namespace kvhost
