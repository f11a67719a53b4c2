/*
 * Builds the relative address of a REST request piece by piece and checks the upload address a
 * reply names. Text given to `segment` or `query` passes through `percentEncode` before it is
 * appended to the path or the query, while `rawQuery` skips the encoding; `text` joins the two
 * strings. `uploadAddressOf` works the other way round, cutting the base path off a Location and
 * refusing what would need encoding. Both directions rest on `isUnreserved`, so widening that set
 * changes them together.
 */
#include "plugin/senders/RestAddress.h"

#include <algorithm>

#include "base/data/Text.h"

namespace pryden::shared {
namespace {

bool isUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void appendParameter(std::string& query, std::string_view parameter) {
  query += query.empty() ? '?' : '&';
  query += parameter;
}

}  // namespace

std::string percentEncode(std::string_view utf8) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(utf8.size());
  for (const char c : utf8) {
    if (isUnreserved(c)) {
      encoded += c;
    } else {
      // Where char is signed, a byte such as 0xC3 is negative and its shifted value would index
      // before the table; as unsigned it gives 12 and 3, hence "%C3".
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += hex[byte >> 4];
      encoded += hex[byte & 0xF];
    }
  }
  return encoded;
}

RestAddress& RestAddress::segment(std::string_view utf8) {
  m_path += '/';
  m_path += percentEncode(utf8);
  return *this;
}

RestAddress& RestAddress::segment(std::u16string_view word) { return segment(quillo::data::wstringToString(word)); }

RestAddress& RestAddress::segment(const quillo::data::Uuid& sceneId) {
  return segment(std::string_view(quillo::data::uuidToString(sceneId)));
}

RestAddress& RestAddress::segment(const quillo::data::Identifier& id) {
  return segment(std::string_view(std::to_string(id.value)));
}

RestAddress& RestAddress::query(std::string_view name, std::string_view value) {
  // Name and value are encoded before the "=" goes between them, so a "&" or "=" inside either
  // cannot split the parameter: the value "a&b" becomes "a%26b".
  appendParameter(m_query, percentEncode(name) + "=" + percentEncode(value));
  return *this;
}

RestAddress& RestAddress::query(std::string_view name, std::uint64_t value) {
  return query(name, std::string_view(std::to_string(value)));
}

RestAddress& RestAddress::rawQuery(std::string_view text) {
  appendParameter(m_query, text);
  return *this;
}

std::string RestAddress::text() const { return (m_path.empty() ? std::string("/") : m_path) + m_query; }

std::optional<std::string> uploadAddressOf(std::string_view location, std::string_view basePath) {
  while (!basePath.empty() && basePath.back() == '/') {
    basePath.remove_suffix(1);
  }
  // The length test comes first because it keeps the index in range and demands at least one
  // character after the slash. With "/pryden/v1" (10 characters) a Location needs 12 or more, and
  // "/pryden/v10/x" fails at the slash.
  if (location.size() <= basePath.size() + 1 || location.substr(0, basePath.size()) != basePath ||
      location[basePath.size()] != '/') {
    return std::nullopt;
  }
  const std::string_view rest = location.substr(basePath.size() + 1);
  std::size_t begin = 0;
  // `<=` lets a trailing slash produce one last empty word, which is refused: "uploads/" has size
  // 8, and after the slash at 7 `begin` is 8. For "uploads/3" `begin` ends at 10, past size 9.
  while (begin <= rest.size()) {
    const std::size_t end = std::min(rest.find('/', begin), rest.size());
    const std::string_view word = rest.substr(begin, end - begin);
    if (word.empty() || word == "." || word == "..") {
      return std::nullopt;
    }
    for (const char c : word) {
      if (!isUnreserved(c)) {
        return std::nullopt;
      }
    }
    begin = end + 1;
  }
  return "/" + std::string(rest);
}

}  // namespace pryden::shared
