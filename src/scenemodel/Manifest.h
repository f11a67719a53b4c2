#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "base/data/Identifier.h"

namespace pryden::shared {

class SceneDescription;

// Kind codes of scene records, as the REST clients send them (7 and 8 are not assigned).
enum class RecordKind : std::int32_t {
  Scene = 1,
  Camera = 2,
  Mesh = 3,
  Material = 4,
  Light = 5,
  Volume = 6,
  Instance = 9,
  RenderSettings = 10,
};

// Change-state bits of one id in a change list. `Removed` replaces every other bit.
struct ManifestState {
  static constexpr std::uint64_t Changed = 1;
  static constexpr std::uint64_t Removed = 2;
  static constexpr std::uint64_t InstanceUpsert = 4;
  static constexpr std::uint64_t SettingsUpsert = 8;
  static constexpr std::uint64_t Vertices = 16;
  static constexpr std::uint64_t Normals = 32;
  static constexpr std::uint64_t Texcoords = 64;
  static constexpr std::uint64_t Indices = 256;
  static constexpr std::uint64_t New = 512;
};

// One id's entry in a change list; streamed as 24 packed bytes.
struct ManifestEntry {
  quillo::data::Identifier id;
  // The model a mesh or an instance belongs to; invalid otherwise.
  quillo::data::Identifier parentId;
  std::uint64_t hash = 0;

  bool operator==(const ManifestEntry&) const = default;
};
static_assert(sizeof(ManifestEntry) == 24);

// The changes of one record kind (or of one mesh array) since the list was created. Not
// thread-safe: owned by one scene repository, then by the update description that takes it.
class Manifest {
public:
  virtual ~Manifest() = default;

  bool has(const quillo::data::Identifier& id) const;
  // Inserts {id, invalid, 0} with state New when the id has no entry.
  ManifestEntry& getOrCreateEntry(const quillo::data::Identifier& id);
  // The stored entry, or a shared entry of zeros; inserts nothing.
  const ManifestEntry& getEntry(const quillo::data::Identifier& id) const;
  // 0 for an id without state.
  std::uint64_t getState(const quillo::data::Identifier& id) const;
  // ORs the bits in when the id has an entry; otherwise does nothing.
  void setStateBits(const quillo::data::Identifier& id, std::uint64_t bits);

  // Records the hash; true when it differs from the recorded one. Always clears Removed, so a
  // removed record that is sent again is live again; sets Changed unless the entry is New.
  bool setEntry(const quillo::data::Identifier& id, std::uint64_t hash);
  // setEntry, then on a change ORs the bits in; bits holding Changed clear New (the record existed
  // before this list was started). False when the hash did not change.
  bool recordUpsert(const quillo::data::Identifier& id, std::uint64_t hash, std::uint64_t bits);
  // Sets the state to exactly Removed, keeping hash and parentId. False for the invalid id (whose
  // entry is still created).
  bool markRemoved(const quillo::data::Identifier& id);

  // What a scene holds of one kind of record, for a client that sends only what it lacks: one
  // entry {id, second value, content hash} per record. Kinds, compared exactly: "meshes" (second
  // value the submesh's model id), "materialAssignment", "vertices", "normals", "texcoords",
  // "indices" (one per submesh, with that hash), "instances" (second value the model id),
  // "materials", "lights", "volumes", "cameras", "renderSettings"; the second value is 0 where
  // none is named. Any other kind gives an empty list.
  static Manifest build(std::string_view kind, const SceneDescription& scene);

  // Copies of all entries, ordered by the unsigned id value.
  std::vector<ManifestEntry> entryList() const;
  std::size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }

private:
  std::map<quillo::data::Identifier, ManifestEntry> m_entries;
  std::map<quillo::data::Identifier, std::uint64_t> m_states;
};

}  // namespace pryden::shared
