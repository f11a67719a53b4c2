#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include <boost/uuid/uuid.hpp>

namespace quillo::data {

// A scene's name: the 16-byte UUID of Boost.UUID, used unchanged.
using Uuid = boost::uuids::uuid;

// Parse "{...}", 32 hex digits in either case, with no dashes or dashes in the 8-4-4-4-12 layout.
// Throws std::runtime_error("invalid uuid string") on any other text.
Uuid uuidFromString(std::string_view text);
Uuid uuidFromWString(std::u16string_view text);

// Canonical 36-character lower-case text with dashes and no braces.
std::string uuidToString(const Uuid& uuid);
std::u16string uuidToWString(const Uuid& uuid);

Uuid nilUuid();
// A new random (version 4) UUID.
Uuid randomUuid();

// FNV-1a over the canonical text, for unordered containers keyed by scene UUIDs.
struct UuidHash {
  std::size_t operator()(const Uuid& uuid) const;
};

}  // namespace quillo::data

namespace boost::uuids {
// Canonical text, followed by " [InvalidId] " for the nil UUID. Found by argument lookup.
std::ostream& operator<<(std::ostream& out, const uuid& id);
}  // namespace boost::uuids
