#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/cg/Geometry.h"
#include "base/data/AnimatedValue.h"
#include "scenemodel/HashedArray.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"

namespace pryden::shared {

// The receiving end of one scene: the REST endpoints and the chunk handlers upsert and remove
// records here; every change is recorded in the scene's manifest until an update description takes
// it. Records handed in are taken over: the repository writes their content hash (and, for
// instances, their transform stream) before storing them, so the caller must not share them with
// anyone yet. Stored records are never changed again (they are handed out as const); a change
// stores a new record.
//
// Not thread-safe: the callers serialise all operations on one repository. The frame clock is the
// exception: it is shared with update descriptions and transform streams and may be read on any
// thread at any time.
class SceneRepository {
public:
  explicit SceneRepository(const quillo::data::Uuid& sceneId);
  explicit SceneRepository(const SceneDescription& description);
  SceneRepository(const SceneRepository&) = delete;
  SceneRepository& operator=(const SceneRepository&) = delete;

  const SceneDescription& getDescription() const { return m_description; }
  // Creates an empty manifest when there is none.
  SceneManifest& getManifest();
  bool hasManifest() const { return m_manifest != nullptr; }
  // Hands the changes over; the next change starts a new manifest. May be empty.
  std::unique_ptr<SceneManifest> takeManifest() { return std::move(m_manifest); }
  // Never null; lives as long as its last holder, which may outlive the repository.
  const std::shared_ptr<quillo::data::FrameClock>& getFrameClock() const { return m_frameClock; }
  const VersionInformation& getVersion() const { return m_description.getVersion(); }
  // The scene settings' render target is the material preview.
  bool isMaterialPreview() const { return m_description.getSceneSettings().isMaterialPreview(); }
  const quillo::data::Uuid& getDocumentSceneId() const { return m_description.getSceneSettings().documentSceneId; }
  const std::vector<std::uint64_t>& getRenderTickets() const { return m_renderTickets; }

  // The stored record, or an empty pointer. Id 0 never matches; for meshes neither does the invalid id.
  std::shared_ptr<const CameraSettings> findCamera(const quillo::data::Identifier& id) const;
  std::shared_ptr<const Light> findLight(const quillo::data::Identifier& id) const;
  std::shared_ptr<const VolumeObject> findVolume(const quillo::data::Identifier& id) const;
  std::shared_ptr<const MaterialSettings> findMaterial(const quillo::data::Identifier& id) const;
  std::shared_ptr<const InstanceSettings> findInstance(const quillo::data::Identifier& id) const;
  std::shared_ptr<const Submesh> findMesh(const quillo::data::Identifier& id) const;

  void setSceneSettings(const SceneSettings& settings) { m_description.setSceneSettings(settings); }
  void setVersion(const VersionInformation& version) { m_description.setVersion(version); }
  [[nodiscard]] bool upsertImage(std::shared_ptr<const quillo::cg::Image> image);
  void resetImages() { m_description.resetImages(); }
  void addRenderTicket(std::uint64_t ticket) { m_renderTickets.push_back(ticket); }
  SceneManifest& markSceneRemoved();

  // A transform stream for the clock's current motion mode: 1 previous and current (zero
  // matrices), 2 following this scene's clock (no frame yet), otherwise one zero matrix.
  std::unique_ptr<quillo::data::TransformStream> makeMatrixValue() const;

  // Record upserts: false, changing nothing, for an empty pointer or id 0 (meshes: also the invalid
  // id). Otherwise the record is hashed, stored and its change recorded; true.
  [[nodiscard]] bool upsertCamera(std::shared_ptr<CameraSettings> camera);
  [[nodiscard]] bool upsertRenderSettings(std::shared_ptr<RenderSettings> settings);
  [[nodiscard]] bool upsertLight(std::shared_ptr<Light> light);
  [[nodiscard]] bool upsertVolume(std::shared_ptr<VolumeObject> volume);
  // An unchanged material keeps the stored record and records nothing (still true).
  [[nodiscard]] bool upsertMaterial(std::shared_ptr<MaterialSettings> material);
  [[nodiscard]] bool upsertInstance(std::shared_ptr<InstanceSettings> instance);
  // A mesh without geometry (settings alone, as JSON carries them) keeps the stored mesh's arrays.
  [[nodiscard]] bool upsertMeshSettings(std::shared_ptr<Submesh> mesh);

  // Geometry arrays of a mesh, announced or not (an unknown mesh is created with the model id).
  // False for an empty array, an array equal to the one received, and mesh id 0 or invalid. The
  // array is copied.
  [[nodiscard]] bool upsertVertices(const quillo::data::Identifier& modelId, const quillo::data::Identifier& meshId,
                                    std::span<const glm::vec3> vertices);
  [[nodiscard]] bool upsertNormals(const quillo::data::Identifier& modelId, const quillo::data::Identifier& meshId,
                                   std::span<const glm::vec3> normals);
  [[nodiscard]] bool upsertTexcoords(const quillo::data::Identifier& modelId, const quillo::data::Identifier& meshId,
                                     std::span<const glm::vec2> texcoords);
  [[nodiscard]] bool upsertIndices(const quillo::data::Identifier& modelId, const quillo::data::Identifier& meshId,
                                   std::span<const std::uint32_t> indices);
  // The same, taking the array over without a copy: the mesh stores the very array (its hash made
  // with it), which the caller must not change afterwards. vertices: Vertices or Normals.
  enum class Vec3Kind { Vertices, Normals };
  [[nodiscard]] bool upsertArray(const quillo::data::Identifier& modelId, const quillo::data::Identifier& meshId,
                                 Vec3Kind kind, HashedArray<glm::vec3> array);
  [[nodiscard]] bool upsertArray(const quillo::data::Identifier& modelId, const quillo::data::Identifier& meshId,
                                 HashedArray<glm::vec2> texcoords);
  [[nodiscard]] bool upsertArray(const quillo::data::Identifier& modelId, const quillo::data::Identifier& meshId,
                                 HashedArray<std::uint32_t> indices);

  // Removals take the record out of the description and record the removal. The result says
  // whether the record was stored; removing an unknown light, volume or material logs a warning and
  // records nothing.
  bool deleteCamera(const quillo::data::Identifier& id);
  bool deleteRenderSettings(const quillo::data::Identifier& id);
  bool deleteLight(const quillo::data::Identifier& id);
  bool deleteVolume(const quillo::data::Identifier& id);
  bool deleteMaterial(const quillo::data::Identifier& id);
  bool deleteInstance(const quillo::data::Identifier& id);
  bool deleteMesh(const quillo::data::Identifier& id);

  // Kind Scene marks the whole scene removed (true); a record kind marks the id removed in its list
  // (the list's answer); any other code gives false.
  bool markChanged(const quillo::data::Identifier& id, RecordKind kind);
  // The entry of the id in the kind's list after recordUpsert; a shared empty entry for kinds
  // without a list.
  const ManifestEntry& recordUpsert(const quillo::data::Identifier& id, std::uint64_t hash, RecordKind kind,
                                    std::uint64_t bits);

private:
  enum class MeshArray { Vertices, Normals, Texcoords, Indices };
  // `array` is null for an array still to be copied from `elements`; only a changed array is.
  template <typename T>
  bool storeArray(MeshArray which, const quillo::data::Identifier& modelId, const quillo::data::Identifier& meshId,
                  std::span<const T> elements, std::uint64_t arrayHash,
                   std::shared_ptr<quillo::cg::Geometry::Array<T>> array);

  std::shared_ptr<quillo::data::FrameClock> m_frameClock;
  SceneDescription m_description;
  std::unique_ptr<SceneManifest> m_manifest;
  std::vector<std::uint64_t> m_renderTickets;
};

}  // namespace pryden::shared
