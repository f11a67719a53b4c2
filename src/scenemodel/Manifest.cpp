/*
 * Keeps a list of record ids with their content hashes and, in a second map under the same ids,
 * the change state of each. Upserts compare the incoming hash with the stored one and set state
 * bits only on a difference. For a full parse, markAllRemoved runs first, setEntry or keepEntry
 * then clears the mark for each id found, and ids still marked are the ones that disappeared. The
 * build function fills such a list from a scene, choosing per kind which hash stands for a record.
 */
#include "scenemodel/Manifest.h"

#include "scenemodel/SceneDescription.h"

namespace pryden::shared {

using quillo::data::Identifier;

// Only entries are stored, without flags, so a later setEntry with a different hash marks the id
// Changed and not New.
Manifest::Manifest(const std::vector<ManifestEntry>& entries) {
  for (const ManifestEntry& entry : entries) {
    m_entries.insert_or_assign(entry.id, entry);
  }
}

bool Manifest::has(const Identifier& id) const {
  return m_entries.contains(id);
}

// try_emplace leaves an existing entry and its flags alone. The returned reference stays valid
// when other ids are added, because map nodes do not move.
ManifestEntry& Manifest::getOrCreateEntry(const Identifier& id) {
  auto [it, inserted] = m_entries.try_emplace(id, ManifestEntry{id, quillo::data::invalidIdentifier, 0});
  if (inserted) {
    m_flags[id] = Flags{ManifestState::New, false};
  }
  return it->second;
}

const ManifestEntry& Manifest::getEntry(const Identifier& id) const {
  // The shared entry carries id 0 and not the id asked for, so callers can tell a miss by its id.
  static const ManifestEntry zeros{Identifier{0}, Identifier{0}, 0};
  auto it = m_entries.find(id);
  return it != m_entries.end() ? it->second : zeros;
}

std::uint64_t Manifest::getState(const Identifier& id) const {
  auto it = m_flags.find(id);
  return it != m_flags.end() ? it->second.state : 0;
}

void Manifest::setStateBits(const Identifier& id, std::uint64_t bits) {
  if (has(id)) {
    m_flags[id].state |= bits;
  }
}

// With hash 7 stored and state Removed, sending 7 again gives state 0 and returns false, while
// sending 9 gives state Changed and returns true.
bool Manifest::setEntry(const Identifier& id, std::uint64_t hash) {
  ManifestEntry& entry = getOrCreateEntry(id);
  Flags& flags = m_flags[id];
  const bool unchanged = entry.id.value == 0 || (entry.id == id && entry.hash == hash);
  // Cleared before the early return, so that a record sent again with the same hash is no longer
  // treated as removed.
  flags.state &= ~ManifestState::Removed;
  flags.isChanged = !unchanged;
  if (unchanged) {
    return false;
  }
  entry.hash = hash;
  // A record that is still New stays New when its content changes again, since the receiver has
  // yet to add it.
  if ((flags.state & ManifestState::New) == 0) {
    flags.state |= ManifestState::Changed;
  }
  return true;
}

bool Manifest::keepEntry(const Identifier& id) {
  if (!has(id)) {
    return false;
  }
  Flags& flags = m_flags[id];
  flags.state &= ~ManifestState::Removed;
  flags.isChanged = false;
  return true;
}

bool Manifest::isChanged(const Identifier& id) const {
  auto it = m_flags.find(id);
  return it != m_flags.end() && it->second.isChanged;
}

bool Manifest::isMarkedRemove(const Identifier& id) const {
  return (getState(id) & ManifestState::Removed) != 0;
}

void Manifest::markAllRemoved() {
  for (const auto& [id, entry] : m_entries) {
    // Adding the bit keeps the others: New (512) becomes 514 here and returns to 512 once setEntry
    // or keepEntry finds the id.
    m_flags[id].state |= ManifestState::Removed;
  }
}

std::vector<ManifestEntry> Manifest::getChangedIds() const {
  std::vector<ManifestEntry> changed;
  for (const auto& [id, entry] : m_entries) {
    if (isChanged(id)) {
      changed.push_back(entry);
    }
  }
  return changed;
}

// For an unknown id with a nonzero hash and bits Changed and Vertices (17), setEntry leaves 512,
// the OR gives 529, and dropping New leaves 17. With Vertices alone the result is 528 and the
// record stays New.
bool Manifest::recordUpsert(const Identifier& id, std::uint64_t hash, std::uint64_t bits) {
  if (!setEntry(id, hash)) {
    return false;
  }
  std::uint64_t& state = m_flags[id].state;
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
  // Assignment, not OR, so earlier bits such as New or Vertices are dropped.
  m_flags[id].state = ManifestState::Removed;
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

namespace {

// Stores one record's entry; a record without a valid id (never stored by the repository) is left out.
void addEntry(Manifest& manifest, const Identifier& id, const Identifier& second, std::uint64_t hash) {
  // Checked up front because setEntry would create an entry even for an id it then reports as
  // unchanged.
  if (id.value == 0 || !id.isValid()) {
    return;
  }
  (void)manifest.setEntry(id, hash);
  // setEntry does not touch the parent, so it is filled in here; otherwise a new entry would keep
  // the invalid identifier.
  ManifestEntry& entry = manifest.getOrCreateEntry(id);
  entry.hash = hash;
  entry.parentId = second;
}

template <typename Map, typename Second, typename Hash>
void addRecords(Manifest& manifest, const Map& records, Second second, Hash hash) {
  // Empty pointers are skipped, and the entry uses the record's own id, not the map key.
  for (const auto& [id, record] : records) {
    if (record) {
      addEntry(manifest, record->id, second(*record), hash(*record));
    }
  }
}

}  // namespace

Manifest Manifest::build(std::string_view kind, const SceneDescription& scene) {
  Manifest manifest;
  const Identifier none{0};
  auto noSecond = [none](const auto&) { return none; };
  const auto& meshes = scene.getMeshes();
  if (kind == "meshes") {
    addRecords(manifest, meshes, [](const Submesh& mesh) { return mesh.MeshId; },
               [](const Submesh& mesh) { return mesh.Hash; });
  } else if (kind == "materialAssignment") {
    // This and the next four kinds walk the same submeshes and differ only in the hash, so a
    // change to one array can be told apart from the others.
    addRecords(manifest, meshes, noSecond, [](const Submesh& mesh) { return mesh.Material.Hash; });
  } else if (kind == "vertices") {
    addRecords(manifest, meshes, noSecond, [](const Submesh& mesh) { return mesh.VertexHash; });
  } else if (kind == "normals") {
    addRecords(manifest, meshes, noSecond, [](const Submesh& mesh) { return mesh.NormalHash; });
  } else if (kind == "texcoords") {
    addRecords(manifest, meshes, noSecond, [](const Submesh& mesh) { return mesh.TexcoordHash; });
  } else if (kind == "indices") {
    addRecords(manifest, meshes, noSecond, [](const Submesh& mesh) { return mesh.IndexHash; });
  } else if (kind == "instances") {
    addRecords(manifest, scene.getInstances(), [](const InstanceSettings& instance) { return instance.modelId; },
               [](const InstanceSettings& instance) { return instance.hash; });
  } else if (kind == "materials") {
    addRecords(manifest, scene.getMaterials(), noSecond,
               [](const MaterialSettings& material) { return material.getHash(); });
  } else if (kind == "lights") {
    addRecords(manifest, scene.getLights(), noSecond, [](const Light& light) { return light.hash; });
  } else if (kind == "volumes") {
    addRecords(manifest, scene.getVolumes(), noSecond, [](const VolumeObject& volume) { return volume.Hash; });
  } else if (kind == "cameras") {
    // A scene has at most one camera and one set of render settings, so these lists hold one entry
    // or none.
    if (const auto& camera = scene.getCamera()) {
      addEntry(manifest, camera->id, none, camera->hash);
    }
  } else if (kind == "renderSettings") {
    if (const auto& settings = scene.getRenderSettings()) {
      addEntry(manifest, settings->id, none, settings->hash);
    }
  }
  return manifest;
}

}  // namespace pryden::shared
