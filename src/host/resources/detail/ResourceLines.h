#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost::detail {

// One token of a resource file line: a word (letters, digits, '_', '.', '-', starting with a letter
// or '_'), an integer (decimal with an optional '-', or hexadecimal after "0x") or a quoted text
// ("..." with the escapes \" \\ \n and \t; any other byte, UTF-8 included, as it stands).
struct ResourceToken {
  enum class Kind { Word, Integer, Text };
  Kind kind = Kind::Word;
  std::string text;  // the word or the unescaped text
  Int64 number = 0;

  bool isWord(std::string_view word) const { return kind == Kind::Word && text == word; }
};

struct ResourceLine {
  int number = 0;  // counted from 1
  std::vector<ResourceToken> tokens;
};

// Splits a resource file into its lines of tokens; blank lines and lines or line ends after '#'
// (outside a text) are left out. False, with `error` naming the line and the fault, for a token
// that is none of the three kinds, an unterminated text, an unknown escape or an integer that does
// not fit 64 bits.
bool splitResourceLines(std::string_view text, std::vector<ResourceLine>& lines, std::string& error);

// "line <n>: <reason>".
std::string lineError(const ResourceLine& line, const std::string& reason);

// The integer at `index` of the line when it is one and lies in the 32-bit range.
bool tokenInt32(const ResourceLine& line, std::size_t index, Int32& value);

}  // namespace kvhost::detail
