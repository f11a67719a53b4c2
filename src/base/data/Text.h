#pragma once

// Text helpers. Texts are UTF-8 in std::string; UTF-16 texts (what Windows peers, REST paths and
// hashes over wide names use) are std::u16string, whatever the width of wchar_t is here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::data {

// Both throw std::range_error("bad conversion") on input that is not valid in its encoding.
std::string wstringToString(std::u16string_view text);
std::u16string stringToWString(std::string_view text);

// Length of the valid UTF-8 sequence that starts at `position` (1 to 4), or 0 when the bytes there
// are none: a stray continuation byte, a cut sequence, an overlong form, a surrogate or a code
// point above U+10FFFF. `position` must lie inside the text. Inline, so that the host layer's shared
// library can use it without linking the base library.
inline std::size_t utf8SequenceLength(std::string_view text, std::size_t position) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[position + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t codePoint = 0;
  if (lead < 0x80) {
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (position + length > text.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      return 0;
    }
    codePoint = codePoint << 6 | (byte(i) & 0x3F);
  }
  constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// Pieces between delimiters: empty pieces inside and at the front are kept, a trailing delimiter
// adds no empty piece, and an empty text gives no pieces.
std::vector<std::string> splitString(std::string_view text, char delimiter);
std::vector<std::u16string> splitWString(std::u16string_view text, char16_t delimiter);

bool startsWith(std::string_view text, std::string_view prefix);
bool startsWith(std::u16string_view text, std::u16string_view prefix);

// The whole file with "\r\n" read as "\n" and a final "\n" whenever the file is not empty;
// an empty text when the file cannot be opened.
std::string readTextFile(const std::string& path);

// The arguments after the program name.
std::vector<std::string> argumentsToVector(int argc, const char* const* argv);
// No value when no argument equals the name; an empty text when the match is the last argument;
// otherwise the argument after the first match.
std::optional<std::string> getArgumentValue(const std::vector<std::string>& arguments, std::string_view name);

// Copies text into a fixed field of `capacity` bytes (terminator included), cut on a UTF-8
// character boundary so the field never ends in half a character. Always terminated.
void copyToFixedField(std::string_view text, char* field, std::size_t capacity);

}  // namespace quillo::data
