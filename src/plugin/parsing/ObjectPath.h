#pragma once

#include <cstdint>
#include <vector>

#include "base/data/Identifier.h"
#include "host/values/HostTypes.h"

namespace kvhost {
class BaseObject;
}

namespace pryden {

// Where an element of an object path sits: a child in a tree, the root of a generator cache, or
// the root of a deform cache.
enum class NodeLocation : std::int32_t { ObjectNode = 0, GeneratorCache = 1, DeformerCache = 2 };

// What the hash of an object path takes of an element, as bits of its hash flags.
namespace HashFlags {
inline constexpr std::uint32_t kIndex = 0x1;
inline constexpr std::uint32_t kLocation = 0x4;
inline constexpr std::uint32_t kType = 0x8;
inline constexpr std::uint32_t kUniqueIp = 0x20;
inline constexpr std::uint32_t kStoredId = 0x80;
inline constexpr std::uint32_t kAll = 0xFFFFFFFFu;
}  // namespace HashFlags

// One level of an object path. The object is not owned and may be gone once its cache was
// rebuilt; the hash reads it only while the path describes live objects.
struct ObjectPathElement {
  kvhost::BaseObject* object = nullptr;
  kvhost::Int32 C4dObjType = 0;
  kvhost::UInt64 C4dGuid = 0;
  kvhost::Int32 C4dUniqueIP = 0;
  quillo::data::Identifier PrydenId;
  NodeLocation nodeLocation = NodeLocation::ObjectNode;
  std::int32_t Index = 0;
  bool uniqueTypes = false;  // no two siblings of this object share a type
  std::uint32_t hashFlags = HashFlags::kAll;

  // The element of a live object (its type, GUID, unique IP and stored id).
  static ObjectPathElement of(kvhost::BaseObject* object, NodeLocation location, std::int32_t index, bool uniqueTypes);
};

// The chain of positions from the document object that owns a cache (whose id is the anchor) down
// to a generated object.
struct ObjectPath {
  quillo::data::Identifier anchorId{0};
  std::vector<ObjectPathElement> elements;

  // The 64-bit hash that identifies the path from one parse to the next. Works out each element's
  // hash flags from its object and stores them in the element: a document object with an id is
  // taken by its id alone; a generated object by its location and either its unique IP, or its type
  // and (when siblings share types) its index.
  std::uint64_t hash();
};

}  // namespace pryden
