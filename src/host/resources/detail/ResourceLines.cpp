/*
 * Provides the tokenizer shared by the string, description and dialog parsers. splitResourceLines
 * cuts the text into lines and calls readToken until each is used up; readToken picks the token's
 * kind from its first character and moves the position past it. The parsers then read ids through
 * tokenInt32 and word their own faults with lineError, so errors of form and of meaning carry the
 * same line prefix.
 */
#include "host/resources/detail/ResourceLines.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace kvhost::detail {
namespace {

// The casts matter: the character functions are undefined for negative values, which bytes of
// UTF-8 text can have where char is signed.
bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isWordPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; }

// Reads one token at `pos` of the line text; false with the reason.
bool readToken(std::string_view line, std::size_t& pos, ResourceToken& token, std::string& reason) {
  const char c = line[pos];
  if (c == '"') {
    token.kind = ResourceToken::Kind::Text;
    ++pos;
    while (pos < line.size() && line[pos] != '"') {
      if (line[pos] == '\\') {
        if (pos + 1 >= line.size()) {
          break;
        }
        switch (line[pos + 1]) {
          case '"': token.text += '"'; break;
          case '\\': token.text += '\\'; break;
          case 'n': token.text += '\n'; break;
          case 't': token.text += '\t'; break;
          default: reason = std::string("unknown escape \\") + line[pos + 1]; return false;
        }
        pos += 2;
      } else {
        token.text += line[pos++];
      }
    }
    if (pos >= line.size()) {
      reason = "the text is not closed";
      return false;
    }
    ++pos;
    return true;
  }
  if (isWordStart(c)) {
    token.kind = ResourceToken::Kind::Word;
    const std::size_t start = pos;
    while (pos < line.size() && isWordPart(line[pos])) {
      ++pos;
    }
    token.text = std::string(line.substr(start, pos - start));
    return true;
  }
  if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
    token.kind = ResourceToken::Kind::Integer;
    const std::size_t start = pos;
    // Takes everything up to a blank or '#', so `12ab` is refused as one bad integer instead of
    // being split into 12 and a word.
    while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos])) && line[pos] != '#') {
      ++pos;
    }
    token.text = std::string(line.substr(start, pos - start));
    std::string_view digits = token.text;
    // The sign comes off before the prefix is looked at, so `-0x10` is read as base 16 and gives
    // -16.
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) {
      digits.remove_prefix(1);
    }
    int base = 10;
    // A bare `0x` is not long enough to count as hexadecimal; it is parsed as decimal, stops at
    // the x and is refused.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      digits.remove_prefix(2);
      base = 16;
    }
    UInt64 magnitude = 0;
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    // The negative range reaches one further: a magnitude of 9223372036854775808 is accepted only
    // with a minus sign.
    const UInt64 limit = negative ? UInt64{1} << 63 : static_cast<UInt64>(std::numeric_limits<Int64>::max());
    // from_chars stops quietly at the first character that is no digit, so the end has to be
    // compared as well. The empty case is a lone '-'.
    if (digits.empty() || status != std::errc() || end != digits.data() + digits.size() || magnitude > limit) {
      reason = "'" + token.text + "' is no integer of 64 bits";
      return false;
    }
    // Negating in unsigned arithmetic avoids signed overflow for the smallest 64-bit value.
    token.number = negative ? static_cast<Int64>(0 - magnitude) : static_cast<Int64>(magnitude);
    return true;
  }
  reason = std::string("unexpected character '") + c + "'";
  return false;
}

}  // namespace

bool splitResourceLines(std::string_view text, std::vector<ResourceLine>& lines, std::string& error) {
  lines.clear();
  int number = 0;
  std::size_t start = 0;
  // With `<=` a final newline leads to one more, empty line, which is dropped below. At the end of
  // the text `start` becomes size + 1 and the loop stops.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view lineText = text.substr(start, end - start);
    if (!lineText.empty() && lineText.back() == '\r') {
      lineText.remove_suffix(1);
    }
    ResourceLine line;
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    line.number = ++number;
    std::size_t pos = 0;
    while (pos < lineText.size()) {
      if (std::isspace(static_cast<unsigned char>(lineText[pos]))) {
        ++pos;
        continue;
      }
      if (lineText[pos] == '#') {
        break;
      }
      ResourceToken token;
      std::string reason;
      if (!readToken(lineText, pos, token, reason)) {
        error = lineError(line, reason);
        return false;
      }
      line.tokens.push_back(std::move(token));
    }
    // Each line kept has at least one token; the parsers rely on this when they call
    // tokens.front() unchecked.
    if (!line.tokens.empty()) {
      lines.push_back(std::move(line));
    }
    start = end + 1;
  }
  return true;
}

std::string lineError(const ResourceLine& line, const std::string& reason) {
  return "line " + std::to_string(line.number) + ": " + reason;
}

// On failure `value` is left as it was.
bool tokenInt32(const ResourceLine& line, std::size_t index, Int32& value) {
  if (index >= line.tokens.size() || line.tokens[index].kind != ResourceToken::Kind::Integer) {
    return false;
  }
  const Int64 number = line.tokens[index].number;
  if (number < std::numeric_limits<Int32>::min() || number > std::numeric_limits<Int32>::max()) {
    return false;
  }
  value = static_cast<Int32>(number);
  return true;
}

}  // namespace kvhost::detail
