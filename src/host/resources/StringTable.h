#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/values/String.h"

namespace kvhost {

// A plug-in's string resources: texts by id, read from "strings.txt" in its "res" folder.
//
// The file (our own form): one entry per line, the id (a 32-bit integer) and the text in double
// quotes; '#' starts a comment outside a text; blank lines are skipped. In a text, \" is a quote,
// \\ a backslash, \n a line feed and \t a tab; every other byte is taken as it stands (UTF-8).
//   # The plug-in's names
//   10018 "Kalvo"
//   10029 "The server did not answer.\nTry again later."
// A file with any other line, an id given twice or a malformed text is refused whole.
class StringTable {
public:
  // The table of the text, none (with `error` naming the line and fault) when it is refused.
  static std::optional<StringTable> parse(std::string_view text, std::string& error);

  bool contains(Int32 id) const { return m_texts.count(id) != 0; }
  // The text of an id; the empty text for an id the table lacks.
  String get(Int32 id) const;
  std::size_t size() const { return m_texts.size(); }

private:
  std::map<Int32, String> m_texts;
};

}  // namespace kvhost
