/*
 * Converts text between UTF-16 and UTF-8 and adds small helpers for splitting, prefix tests, file
 * reading, program arguments and fixed-size fields. The two converters validate while they build
 * their output; the first malformed unit or byte throws through one shared helper, so a caller
 * gets a whole result or none. The two public splitters forward to one template over the character
 * type. The functions share no state and need no order of calls.
 */
#include "base/data/Text.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillo::data {

namespace {

[[noreturn]] void badConversion() {
  throw std::range_error("bad conversion");
}

template <typename Char>
std::vector<std::basic_string<Char>> split(std::basic_string_view<Char> text, Char delimiter) {
  // For "a,,b," and ',' the pieces are "a", "" and "b". The last comma moves `start` to 5, the
  // text's size, so the loop ends without adding an empty piece.
  std::vector<std::basic_string<Char>> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(delimiter, start);
    if (end == std::basic_string_view<Char>::npos) {
      pieces.emplace_back(text.substr(start));
      break;
    }
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace

std::string wstringToString(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
        badConversion();
      }
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The `++i` consumes the
      // low half here, so the loop's own step moves past the whole pair.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      badConversion();
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // Example: U+20AC becomes E2 82 AC, with the top 4 bits in the lead byte and 6 bits in each
      // byte after it.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string stringToWString(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // Read as unsigned bytes, so the masks and comparisons work on 0 to 255 even where plain char is
  // signed.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char lead = s[i];
    std::uint32_t cp = 0;
    std::size_t length = 0;
    // Smallest code point that needs this many bytes. C0 80 decodes to 0, which is below 0x80, so
    // the check after the loop rejects it.
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
      cp = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      length = 2;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      length = 3;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      length = 4;
      minimum = 0x10000;
    } else {
      badConversion();
    }
    // Must come before the loop below, which reads up to `length - 1` bytes past the lead without
    // checking the bounds again.
    if (i + length > n) {
      badConversion();
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        badConversion();
      }
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogate code points and values past U+10FFFF are not UTF-8.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      badConversion();
    }
    // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits give 0x3D
    // (D83D) and whose low ten bits give 0x200 (DE00).
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

std::vector<std::string> splitString(std::string_view text, char delimiter) {
  return split(text, delimiter);
}

std::vector<std::u16string> splitWString(std::u16string_view text, char16_t delimiter) {
  return split(text, delimiter);
}

bool startsWith(std::string_view text, std::string_view prefix) {
  // `substr` clamps its count, so a text shorter than the prefix compares unequal instead of
  // throwing. An empty prefix matches every text.
  return text.substr(0, prefix.size()) == prefix;
}

bool startsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string readTextFile(const std::string& path) {
  std::ifstream file(path);
  if (!file.is_open()) {
    return {};
  }
  std::string result;
  std::string line;
  // An unterminated last line is still returned once, with the end-of-file flag set, and gets a
  // line feed like the others: "a\r\nb" is read as "a\nb\n".
  while (std::getline(file, line)) {
    // Text mode reads only a carriage return that precedes a line feed as part of the line end;
    // one at the very end of the file (no line feed after it) is text.
    if (!file.eof() && !line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    result += line;
    result += '\n';
  }
  return result;
}

std::vector<std::string> argumentsToVector(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i] ? argv[i] : "");
  }
  return arguments;
}

std::optional<std::string> getArgumentValue(const std::vector<std::string>& arguments, std::string_view name) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == name) {
      // The next argument is taken as the value whatever it looks like: looking up "-a" in "-a -b"
      // yields "-b".
      return i + 1 < arguments.size() ? arguments[i + 1] : std::string{};
    }
  }
  return std::nullopt;
}

void copyToFixedField(std::string_view text, char* field, std::size_t capacity) {
  if (capacity == 0) {
    return;
  }
  std::size_t length = std::min(text.size(), capacity - 1);
  // Only a cut text needs this, and only then is `text[length]` sure to exist. With bytes 61 C3 A9
  // and capacity 3, `length` starts at 2, steps back from A9 to 1 and stops at C3, leaving just
  // 61.
  if (length < text.size()) {
    // Step back over continuation bytes so the cut falls before a lead byte.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
      --length;
    }
  }
  std::memcpy(field, text.data(), length);
  // At least one byte is left here because `length` is at most `capacity - 1`. Zeroing the whole
  // rest terminates the text and leaves no old bytes in the field.
  std::memset(field + length, 0, capacity - length);
}

}  // namespace quillo::data
