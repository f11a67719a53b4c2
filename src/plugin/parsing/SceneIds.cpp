/*
 * Hands out ids from per-kind counters and remembers those given to submeshes and pairs, so asking
 * again returns the same id.
 */
#include "plugin/parsing/SceneIds.h"

namespace pryden {

using quillo::data::Identifier;

Identifier SceneIds::nextId(Counter counter) { return ++m_counters[index(counter)]; }

Identifier SceneIds::getSubmeshId(Identifier objectId, std::size_t submesh) {
  std::vector<Identifier>& ids = m_submeshIds[objectId];
  // Asking for submesh 2 first makes three slots, but only slot 2 draws an id.
  if (ids.size() <= submesh) {
    ids.resize(submesh + 1, quillo::data::invalidIdentifier);
  }
  if (!ids[submesh].isValid()) {
    ids[submesh] = nextId(Counter::Objects);
  }
  return ids[submesh];
}

Identifier SceneIds::getOrCreateId(Identifier first, Identifier second) {
  // Order matters: (a, b) and (b, a) are different pairs.
  auto& inner = m_pairIds[first];
  auto found = inner.find(second);
  if (found != inner.end()) {
    return found->second;
  }
  const Identifier id = nextId(Counter::Objects);
  inner.emplace(second, id);
  return id;
}

}  // namespace pryden
