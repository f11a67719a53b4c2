#include "scenemodel/Manifest.h"

namespace pryden::shared {

using quillo::data::Identifier;

bool Manifest::has(const Identifier& id) const {
  return m_entries.contains(id);
}

ManifestEntry& Manifest::getOrCreateEntry(const Identifier& id) {
  auto [it, inserted] = m_entries.try_emplace(id, ManifestEntry{id, quillo::data::invalidIdentifier, 0});
  if (inserted) {
    m_states[id] = ManifestState::New;
  }
  return it->second;
}

const ManifestEntry& Manifest::getEntry(const Identifier& id) const {
  static const ManifestEntry zeros{Identifier{0}, Identifier{0}, 0};
  auto it = m_entries.find(id);
  return it != m_entries.end() ? it->second : zeros;
}

std::uint64_t Manifest::getState(const Identifier& id) const {
  auto it = m_states.find(id);
  return it != m_states.end() ? it->second : 0;
}

void Manifest::setStateBits(const Identifier& id, std::uint64_t bits) {
  if (has(id)) {
    m_states[id] |= bits;
  }
}

bool Manifest::setEntry(const Identifier& id, std::uint64_t hash) {
  ManifestEntry& entry = getOrCreateEntry(id);
  std::uint64_t& state = m_states[id];
  const bool unchanged = entry.id.value == 0 || (entry.id == id && entry.hash == hash);
  state &= ~ManifestState::Removed;
  if (unchanged) {
    return false;
  }
  entry.hash = hash;
  if ((state & ManifestState::New) == 0) {
    state |= ManifestState::Changed;
  }
  return true;
}

bool Manifest::recordUpsert(const Identifier& id, std::uint64_t hash, std::uint64_t bits) {
  if (!setEntry(id, hash)) {
    return false;
  }
  std::uint64_t& state = m_states[id];
  state |= bits;
  if ((state & ManifestState::New) != 0 && (bits & ManifestState::Changed) != 0) {
    state &= ~ManifestState::New;
  }
  return true;
}

bool Manifest::markRemoved(const Identifier& id) {
  const ManifestEntry& entry = getOrCreateEntry(id);
  if (!entry.id.isValid()) {
    return false;
  }
  m_states[id] = ManifestState::Removed;
  return true;
}

std::vector<ManifestEntry> Manifest::entryList() const {
  std::vector<ManifestEntry> list;
  list.reserve(m_entries.size());
  for (const auto& [id, entry] : m_entries) {
    list.push_back(entry);
  }
  return list;
}

}  // namespace pryden::shared
