#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "scenemodel/Submesh.h"
#include "scenemodel/serialization/MeshSettingsEntry.h"
#include "scenemodel/serialization/detail/RecordChunkHandler.h"

namespace pryden::shared {

class SceneDescription;
class SceneManifest;
class SceneRepository;

// Turns the settings of submeshes (no geometry) into "HSEM" chunk entries (MeshSettingsEntry)
// and back. A received entry never changes a stored submesh: the handler builds a new record
// (from a copy of the stored one when it updates existing meshes, sharing its geometry arrays)
// and hands that to the store, so a refused store leaves everything stored as it was.
class MeshChunkHandler final : public detail::RecordChunkHandler<Submesh, MeshSettingsEntry> {
public:
  // Where received settings go: the scene repository's findMesh and upsertMeshSettings on the
  // renderer's mesh endpoint.
  struct Store {
    // The stored submesh of an id, or an empty pointer.
    std::function<std::shared_ptr<const Submesh>(const quillo::data::Identifier&)> find;
    // Stores a new record; false when it is refused.
    std::function<bool(std::shared_ptr<Submesh>)> upsert;
  };

  // A receiving handler; updates existing meshes only after setUpdateExisting(true). A store
  // without an upsert function refuses every entry.
  explicit MeshChunkHandler(Store store);
  // A receiving handler that stores into the repository (not owned; it must outlive the handler)
  // with upsertMeshSettings. Without a repository every entry is refused ("Could not access scene
  // repository.").
  explicit MeshChunkHandler(SceneRepository* repository);
  // A sending handler over `submeshes`, in this order. They must not change until the stream has
  // been read.
  explicit MeshChunkHandler(std::vector<std::shared_ptr<const Submesh>> submeshes);

  // The batch a sender puts into one "HSEM" chunk: with a manifest the meshes whose ids carry the
  // changed flag in its mesh-settings or material-assignment list, each id once, in ascending id
  // order, skipping ids the scene lacks; without one every mesh of the scene in the map's order.
  static std::vector<std::shared_ptr<const Submesh>> selectBatch(const SceneDescription& scene,
                                                                 const SceneManifest* manifest);

  // Receiving: an entry whose id is stored updates a copy of the stored submesh (which keeps its
  // id, MeshId and geometry) instead of starting from a new one.
  void setUpdateExisting(bool isUpdateExisting) { m_isUpdateExisting = isUpdateExisting; }
  bool isUpdateExisting() const { return m_isUpdateExisting; }

  // The next submesh's entry; none at the end, for an empty pointer in the list ("Mesh setting is
  // nullptr!") or a text that is not valid UTF-8 (the stream then ends early).
  ChunkEntry takeEntry() override;
  // Stores the entries that pass their checks (see the class comment); the others are listed in
  // getDropped() with the reason (a foreign or damaged entry, a text that is not UTF-16, a refused
  // store).
  void giveEntry(ChunkEntry entry) override;

private:
  Store m_store;
  bool m_isUpdateExisting = false;
};

}  // namespace pryden::shared
