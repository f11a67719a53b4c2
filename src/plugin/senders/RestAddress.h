#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/data/Identifier.h"
#include "base/data/Uuid.h"

namespace pryden::shared {

// The relative address of one REST request (path and query), resolved by the HTTP client against
// the sender's base address. The path starts at "/" and takes its segments in order, each after
// one "/"; the query takes its parameters in order, "?" before the first and "&" between them.
// Segments, names and values are percent-encoded UTF-8: only letters, digits and "-._~" stay as
// they are. A value type; building never fails.
class RestAddress {
public:
  RestAddress() = default;

  RestAddress& segment(std::string_view utf8);
  RestAddress& segment(std::u16string_view word);
  // Lower-case 8-4-4-4-12 text.
  RestAddress& segment(const quillo::data::Uuid& sceneId);
  // Decimal.
  RestAddress& segment(const quillo::data::Identifier& id);

  RestAddress& query(std::string_view name, std::string_view value);
  // Decimal, without grouping.
  RestAddress& query(std::string_view name, std::uint64_t value);
  // Text that is already a query parameter ("uploadType=resumable"), taken as it stands.
  RestAddress& rawQuery(std::string_view text);

  // "/status/ping", "/scenes/<uuid>/renderProgress?ticketId=42&target=1&targetId=0".
  std::string text() const;

private:
  std::string m_path;
  std::string m_query;
};

// Letters, digits and "-._~" as they are, every other byte as %XX (upper-case hexadecimal).
std::string percentEncode(std::string_view utf8);

// The address of an upload the renderer named in a "Location" header, relative to the base address
// whose path is `basePath` ("/pryden/v1", a trailing "/" ignored): "/uploads/3" for the Location
// "/pryden/v1/uploads/3". Nothing unless the Location is the base path, "/" and one or more plain
// path segments (letters, digits and "-._~", neither "." nor ".."), so that no reply can send the
// uploaded bytes to another host, scheme or part of the interface.
std::optional<std::string> uploadAddressOf(std::string_view location, std::string_view basePath);

}  // namespace pryden::shared
