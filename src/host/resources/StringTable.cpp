/*
 * Reads id and text pairs from token lines into a map and looks texts up by id. A line must have
 * exactly two tokens, and the first faulty line or repeated id ends the parse without a table.
 */
#include "host/resources/StringTable.h"

#include <vector>

#include "host/resources/detail/ResourceLines.h"

namespace kvhost {

std::optional<StringTable> StringTable::parse(std::string_view text, std::string& error) {
  std::vector<detail::ResourceLine> lines;
  if (!detail::splitResourceLines(text, lines, error)) {
    return std::nullopt;
  }
  StringTable table;
  for (const detail::ResourceLine& line : lines) {
    Int32 id = 0;
    if (line.tokens.size() != 2 || !detail::tokenInt32(line, 0, id) ||
        line.tokens[1].kind != detail::ResourceToken::Kind::Text) {
      error = detail::lineError(line, "an entry is an id and a quoted text");
      return std::nullopt;
    }
    if (!table.m_texts.emplace(id, String(line.tokens[1].text)).second) {
      error = detail::lineError(line, "the id " + std::to_string(id) + " is given twice");
      return std::nullopt;
    }
  }
  return table;
}

// A stored empty text and a lacking id give the same result; contains() tells them apart.
String StringTable::get(Int32 id) const {
  const auto it = m_texts.find(id);
  return it == m_texts.end() ? String() : it->second;
}

}  // namespace kvhost
