/*
 * Builds path elements from host objects and hashes a path so that it can be recognised in a later
 * parse. An element is a snapshot taken by of(), but hash() asks the object again for its cache
 * parent and unique IP when there is one. The flags decide which fields enter the hash, and they
 * are hashed themselves.
 */
#include "plugin/parsing/ObjectPath.h"

#include "base/data/Hash.h"
#include "host/nodes/BaseObject.h"
#include "plugin/parsing/PrydenIdUtils.h"

namespace pryden {

using quillo::data::hashCombine;

namespace {

// Treated like 0 below: the object has no usable unique IP.
constexpr kvhost::Int32 kNoUniqueIp = static_cast<kvhost::Int32>(0x80000001u);

bool hasCacheParent(const ObjectPathElement& element) {
  return element.object != nullptr && element.object->GetCacheParent() != nullptr;
}

std::int32_t currentUniqueIp(const ObjectPathElement& element) {
  return element.object != nullptr ? element.object->GetUniqueIP() : element.C4dUniqueIP;
}

std::uint32_t hashFlagsOf(const ObjectPathElement& element) {
  // Only outside a cache does the stored id count; a generated object that carries one is still
  // told apart by its position.
  if (!hasCacheParent(element) && element.PrydenId.isAssigned()) {
    return HashFlags::kStoredId;
  }
  // Starts from the element's own flags, so a bit cleared by one hash stays cleared in the next.
  // From kAll, a unique IP of 5 leaves 0xFFFFFF76; a unique IP of 0 leaves 0xFFFFFF5F, or
  // 0xFFFFFF5E with unique types.
  std::uint32_t flags = element.hashFlags & ~HashFlags::kStoredId;
  if (element.uniqueTypes) {
    flags &= ~HashFlags::kIndex;
  }
  const std::int32_t ip = currentUniqueIp(element);
  if (ip != 0 && ip != kNoUniqueIp) {
    flags &= ~(HashFlags::kIndex | HashFlags::kType);
  } else {
    flags &= ~HashFlags::kUniqueIp;
  }
  return flags;
}

}  // namespace

ObjectPathElement ObjectPathElement::of(kvhost::BaseObject* object, NodeLocation location, std::int32_t index,
                                        bool uniqueTypes) {
  ObjectPathElement element;
  element.object = object;
  element.C4dObjType = object->GetType();
  element.C4dGuid = object->GetGUID();
  element.C4dUniqueIP = object->GetUniqueIP();
  element.PrydenId = PrydenIdUtils::getId(object);
  element.nodeLocation = location;
  element.Index = index;
  element.uniqueTypes = uniqueTypes;
  return element;
}

std::uint64_t ObjectPath::hash() {
  std::uint64_t h = 0;
  hashCombine(h, static_cast<std::uint64_t>(elements.size()));
  if (anchorId.isValid()) {
    hashCombine(h, anchorId.value);
  }
  std::uint32_t position = 1;
  for (ObjectPathElement& element : elements) {
    // Position and flags go in before the values, so equal numbers taken from different fields or
    // levels do not feed the hash alike.
    hashCombine(h, position++);
    element.hashFlags = hashFlagsOf(element);
    const std::uint32_t flags = element.hashFlags;
    hashCombine(h, flags);
    if ((flags & HashFlags::kStoredId) != 0) {
      hashCombine(h, element.PrydenId.value);
    }
    if ((flags & HashFlags::kLocation) != 0) {
      hashCombine(h, static_cast<std::int32_t>(element.nodeLocation));
    }
    if ((flags & HashFlags::kType) != 0) {
      hashCombine(h, element.C4dObjType);
    }
    if ((flags & HashFlags::kIndex) != 0) {
      hashCombine(h, element.Index);
    }
    if ((flags & HashFlags::kUniqueIp) != 0) {
      hashCombine(h, currentUniqueIp(element));
    }
  }
  return h;
}

}  // namespace pryden
