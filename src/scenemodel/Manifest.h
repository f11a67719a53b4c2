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

// One id's entry in a change list; streamed as 24 packed bytes. A scene manifest fetched by the
// plug-in names the states New, Changed and Removed "Add", "Update" and "Remove".
struct ManifestEntry {
  quillo::data::Identifier id;
  // The model a mesh or an instance belongs to; invalid otherwise.
  quillo::data::Identifier parentId;
  std::uint64_t hash = 0;

  bool operator==(const ManifestEntry&) const = default;
};
static_assert(sizeof(ManifestEntry) == 24);

// The changes of one record kind (or of one mesh array) since the list was created. The renderer
// records what it receives; the plug-in records what a parse of the document finds, against the
// renderer's list or a fresh one, and reads from it what to send (the changed flag, set only in
// the current parse) and what to remove (entries still marked Removed after the parse). Not
// thread-safe: owned by one scene repository, then by the update description that takes it, or by
// the one thread that parses and sends a document.
class Manifest {
public:
  Manifest() = default;
  // Exactly these entries, each without any state (as a received manifest stream carries them);
  // of two entries with one id the later one is kept.
  explicit Manifest(const std::vector<ManifestEntry>& entries);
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

  // Records the hash; true when it differs from the recorded one (never for id 0). Always clears
  // Removed and the changed flag, so a removed record that is sent again is live again; on a
  // change sets the changed flag and Changed unless the entry is New.
  bool setEntry(const quillo::data::Identifier& id, std::uint64_t hash);
  // setEntry, then on a change ORs the bits in; bits holding Changed clear New (the record existed
  // before this list was started). False when the hash did not change.
  bool recordUpsert(const quillo::data::Identifier& id, std::uint64_t hash, std::uint64_t bits);
  // Sets the state to exactly Removed, keeping hash and parentId. False for the invalid id (whose
  // entry is still created).
  bool markRemoved(const quillo::data::Identifier& id);

  // The id was seen unchanged: clears Removed and the changed flag. False, changing nothing, when
  // the id has no entry.
  bool keepEntry(const quillo::data::Identifier& id);
  // setEntry found a new hash for the id since the id's last setEntry or keepEntry; false for an
  // id without state.
  bool isChanged(const quillo::data::Identifier& id) const;
  // False for an id without state.
  bool isMarkedRemove(const quillo::data::Identifier& id) const;
  // ORs Removed into every entry's state, before a parse that clears it for each id it finds.
  void markAllRemoved();
  // Copies of the entries with the changed flag, ordered by the unsigned id value.
  std::vector<ManifestEntry> getChangedIds() const;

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
  struct Flags {
    std::uint64_t state = 0;
    bool isChanged = false;
  };

  std::map<quillo::data::Identifier, ManifestEntry> m_entries;
  std::map<quillo::data::Identifier, Flags> m_flags;
};

}  // namespace pryden::shared
