/*
 * Moves mesh settings between the scene and a chunk stream, one fixed-size entry per submesh. When
 * sending, selectBatch() gathers the submeshes, a constructor passes them to the base class, and
 * takeEntry() hands out one per call until it returns an empty entry. When receiving, giveEntry()
 * checks an entry, decodes it into a record of its own and passes that to the store's upsert
 * function; an entry that fails on the way goes to drop() with a reason.
 */
#include "scenemodel/serialization/MeshChunkHandler.h"

#include <set>

#include "logging/Log.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/serialization/MeshSettingsEntry.h"

namespace pryden::shared {

MeshChunkHandler::MeshChunkHandler(Store store) : m_store(std::move(store)) {}

MeshChunkHandler::MeshChunkHandler(SceneRepository* repository) {
  if (repository) {
    m_store.find = [repository](const quillo::data::Identifier& id) { return repository->findMesh(id); };
    m_store.upsert = [repository](std::shared_ptr<Submesh> mesh) {
      return repository->upsertMeshSettings(std::move(mesh));
    };
  }
}

MeshChunkHandler::MeshChunkHandler(std::vector<std::shared_ptr<const Submesh>> submeshes)
    : RecordChunkHandler(std::move(submeshes)) {}

std::vector<std::shared_ptr<const Submesh>> MeshChunkHandler::selectBatch(const SceneDescription& scene,
                                                                          const SceneManifest* manifest) {
  std::vector<std::shared_ptr<const Submesh>> batch;
  if (!manifest) {
    for (const auto& [id, mesh] : scene.getMeshes()) {
      batch.push_back(mesh);
    }
    return batch;
  }
  // The set merges both lists: changed meshes 7 and 3 with changed assignments 3 and 9 give 3, 7,
  // 9.
  std::set<quillo::data::Identifier> ids;
  for (const Manifest* list : {&manifest->meshManifest(), &manifest->materialAssignmentManifest()}) {
    for (const ManifestEntry& entry : list->getChangedIds()) {
      ids.insert(entry.id);
    }
  }
  for (const auto& id : ids) {
    if (auto mesh = scene.findMesh(id)) {
      batch.push_back(std::move(mesh));
    }
  }
  return batch;
}

ChunkEntry MeshChunkHandler::takeEntry() {
  if (m_next >= m_records.size()) {
    return {};
  }
  if (!m_records[m_next]) {
    LOG(WARNING) << "[MeshChunkHandler] Mesh setting is nullptr!";
    return {};
  }
  auto entry = MeshSettingsEntry::write(*m_records[m_next]);
  if (!entry) {
    LOG(WARNING) << "[MeshChunkHandler] Could not create Mesh chunk for transfer!";
    return {};
  }
  // Advances only after a successful write, so another call after a failure meets the same submesh
  // and again returns an empty entry.
  ++m_next;
  return std::move(*entry);
}

void MeshChunkHandler::giveEntry(ChunkEntry entry) {
  // Taken before the checks, so a dropped entry uses up an index just as a stored one does.
  const std::uint32_t index = takeIndex();
  const auto id = MeshSettingsEntry::readId(entry);
  if (!MeshSettingsEntry::isValid(entry)) {
    drop(index, id, "not an \"HSEM\" entry of 3960 bytes and version 2");
    return;
  }
  if (!m_store.upsert) {
    LOG(DEBUG) << "[MeshChunkHandler] Could not access scene repository.";
    drop(index, id, "Could not access scene repository.");
    return;
  }
  std::shared_ptr<const Submesh> stored;
  if (m_isUpdateExisting && m_store.find) {
    stored = m_store.find(id);
  }
  // Stored records are shared with the render side and never changed: a copy takes the update.
  std::shared_ptr<Submesh> mesh;
  if (stored) {
    mesh = std::make_shared<Submesh>(*stored);
  } else {
    // readInto() sets neither identifier, so a new record gets both here, while a copy keeps those
    // it has.
    mesh = std::make_shared<Submesh>();
    mesh->id = id;
    mesh->MeshId = MeshSettingsEntry::readMeshId(entry);
  }
  if (!MeshSettingsEntry::readInto(entry, *mesh)) {
    drop(index, id, "a name or host path is not valid UTF-16");
    return;
  }
  if (!m_store.upsert(std::move(mesh))) {
    LOG(DEBUG) << "[MeshChunkHandler] Upsert of mesh settings failed! (ID=" << id.value << ")";
    drop(index, id, "Upsert of mesh settings failed! (the scene refused it)");
  }
}

}  // namespace pryden::shared
