/*
 * Applies incoming records, mesh arrays and deletions to one scene's description and notes them in
 * the change lists of its manifest. An upsert checks the id, looks for a stored record, hashes the
 * new one while it can still be changed, stores it, and then records the id with state bits
 * telling new from existing. Mesh arrays pass through storeArray, which replaces the stored mesh
 * by a changed copy. Render settings drive the frame clock that instance transforms depend on, so
 * the settings of a frame have to be applied before its instances.
 */
#include "scenemodel/SceneRepository.h"

#include "base/data/Hash.h"
#include "logging/Log.h"
#include "scenemodel/SubmeshFactory.h"

namespace pryden::shared {

using quillo::data::FrameClock;
using quillo::data::Identifier;
using quillo::data::TransformStream;

namespace {

// Shared ownership, because the streams made by makeMatrixValue are handed the same clock.
std::shared_ptr<FrameClock> makeClock() {
  return std::make_shared<FrameClock>(FrameClock::State{0, -1, 0});
}

// Writes the hash into the record and also returns it, because the caller still needs the value
// after the record has been moved into the description.
std::uint64_t storeHash(std::uint64_t& field, std::uint64_t hash) {
  field = hash;
  return hash;
}

// Kinds that have a change list of their own.
bool hasChangeList(RecordKind kind) {
  switch (kind) {
    case RecordKind::Camera:
    case RecordKind::Mesh:
    case RecordKind::Material:
    case RecordKind::Light:
    case RecordKind::Volume:
    case RecordKind::Instance:
    case RecordKind::RenderSettings:
      return true;
    case RecordKind::Scene:
      break;
  }
  return false;
}

// What the mesh change list records for a mesh's settings: besides the settings hash, the model it
// belongs to and its material assignment, whose changes would otherwise go unnoticed.
std::uint64_t meshSettingsChangeHash(const Submesh& mesh) {
  std::uint64_t hash = 0;
  quillo::data::hashCombine(hash, mesh.Hash);
  quillo::data::hashCombine(hash, mesh.Material.Hash);
  quillo::data::hashCombine(hash, mesh.MeshId);
  return hash;
}

}  // namespace

SceneRepository::SceneRepository(const quillo::data::Uuid& sceneId)
    : m_frameClock(makeClock()), m_description(sceneId) {}

// Shares the records of the given description but enters none of them in a change list, and starts
// with a clock of its own.
SceneRepository::SceneRepository(const SceneDescription& description)
    : m_frameClock(makeClock()), m_description(description) {}

// Creates the manifest whenever the pointer is empty, so callers fetch it again each time instead
// of keeping the reference.
SceneManifest& SceneRepository::getManifest() {
  if (!m_manifest) {
    m_manifest = std::make_unique<SceneManifest>();
  }
  return *m_manifest;
}

// A scene has a single camera, so the lookup is a comparison: any id other than the current
// camera's gives an empty pointer.
std::shared_ptr<const CameraSettings> SceneRepository::findCamera(const Identifier& id) const {
  const auto& camera = m_description.getCamera();
  return camera && camera->id == id ? camera : nullptr;
}

// Id 0 counts as unassigned and is answered without a lookup, here and in the finders for volumes,
// materials and instances. The matching upserts refuse it too.
std::shared_ptr<const Light> SceneRepository::findLight(const Identifier& id) const {
  return id.value == 0 ? nullptr : m_description.findLight(id);
}

std::shared_ptr<const VolumeObject> SceneRepository::findVolume(const Identifier& id) const {
  return id.value == 0 ? nullptr : m_description.findVolume(id);
}

std::shared_ptr<const MaterialSettings> SceneRepository::findMaterial(const Identifier& id) const {
  return id.value == 0 ? nullptr : m_description.findMaterial(id);
}

std::shared_ptr<const InstanceSettings> SceneRepository::findInstance(const Identifier& id) const {
  return id.value == 0 ? nullptr : m_description.findInstance(id);
}

// Mesh ids are judged by isAssigned() instead of a comparison with 0, the same test the mesh
// upserts make before storing.
std::shared_ptr<const Submesh> SceneRepository::findMesh(const Identifier& id) const {
  return id.isAssigned() ? m_description.findMesh(id) : nullptr;
}

bool SceneRepository::upsertImage(std::shared_ptr<const quillo::cg::Image> image) {
  return m_description.upsertImage(std::move(image));
}

SceneManifest& SceneRepository::markSceneRemoved() {
  SceneManifest& manifest = getManifest();
  manifest.markSceneRemoved();
  return manifest;
}

// Picks the stream type by the clock's motion mode: 1 and 2 have their own, all other modes get a
// single value. That value starts as the zero matrix, so a caller has to assign a transform before
// using it.
std::unique_ptr<TransformStream> SceneRepository::makeMatrixValue() const {
  switch (m_frameClock->motionMode()) {
    case 1:
      return std::make_unique<quillo::data::animated_prev_curr>();
    case 2:
      return std::make_unique<quillo::data::animated_swap<glm::mat4>>(m_frameClock);
    default:
      return std::make_unique<quillo::data::static_single_value<glm::mat4>>(glm::mat4(0.0f));
  }
}

// Marks the id Removed in the list of its kind. For Scene the id is ignored and the whole scene is
// flagged. hasChangeList has to be asked first, because manifestForKind returns null for codes
// that name no kind and the result is dereferenced at once.
bool SceneRepository::markChanged(const Identifier& id, RecordKind kind) {
  if (kind == RecordKind::Scene) {
    getManifest().markSceneRemoved();
    return true;
  }
  return hasChangeList(kind) && getManifest().manifestForKind(kind)->markRemoved(id);
}

const ManifestEntry& SceneRepository::recordUpsert(const Identifier& id, std::uint64_t hash, RecordKind kind,
                                                   std::uint64_t bits) {
  // Kinds without a list record nothing; the caller still gets a valid reference, to this shared
  // empty entry.
  static const ManifestEntry empty{};
  if (!hasChangeList(kind)) {
    return empty;
  }
  Manifest& list = *getManifest().manifestForKind(kind);
  list.recordUpsert(id, hash, bits);
  return list.getOrCreateEntry(id);
}

namespace {
// An upsert carries either Changed or New beside SettingsUpsert. Camera and render settings use
// SettingsUpsert alone on first arrival.
constexpr std::uint64_t existedBits = ManifestState::SettingsUpsert | ManifestState::Changed;
constexpr std::uint64_t newBits = ManifestState::SettingsUpsert | ManifestState::New;
}  // namespace

bool SceneRepository::upsertCamera(std::shared_ptr<CameraSettings> camera) {
  if (!camera || camera->id.value == 0) {
    return false;
  }
  // Compares ids, so a camera that replaces one with another id is not recorded as Changed.
  const bool existed = findCamera(camera->id) != nullptr;
  const std::uint64_t hash = storeHash(camera->hash, camera->computeHash());
  // Copied because the move below leaves the pointer empty; the other upserts do the same.
  const Identifier id = camera->id;
  m_description.setCamera(std::move(camera));
  recordUpsert(id, hash, RecordKind::Camera, existed ? existedBits : ManifestState::SettingsUpsert);
  return true;
}

bool SceneRepository::upsertRenderSettings(std::shared_ptr<RenderSettings> settings) {
  if (!settings || settings->id.value == 0) {
    return false;
  }
  LOG(DEBUG) << "[SceneRepository] Upsert Render Setting [ID=" << settings->id.value << "], " << settings->name;
  // With motion blur the clock moves to the frame of these settings, in mode 2 for a frame
  // sequence and mode 1 otherwise; without it the mode is 0 and the frame is not advanced.
  // upsertInstance reads the result.
  if (settings->motionBlurEnabled) {
    m_frameClock->advance(settings->frameSequenceEnabled ? 2 : 1, static_cast<std::int64_t>(settings->absoluteFrame));
  } else {
    m_frameClock->setMotionMode(0);
  }
  // Any stored render settings count as existing, whatever their id, unlike the camera.
  const bool existed = m_description.getRenderSettings() != nullptr;
  const std::uint64_t hash = storeHash(settings->hash, settings->computeHash());
  const Identifier id = settings->id;
  m_description.setRenderSettings(std::move(settings));
  recordUpsert(id, hash, RecordKind::RenderSettings, existed ? existedBits : ManifestState::SettingsUpsert);
  return true;
}

// Makes no comparison with the stored light, so an identical one is stored and recorded again.
// Volumes behave the same way; materials do not.
bool SceneRepository::upsertLight(std::shared_ptr<Light> light) {
  if (!light || light->id.value == 0) {
    return false;
  }
  const bool existed = findLight(light->id) != nullptr;
  const std::uint64_t hash = storeHash(light->hash, light->computeHash());
  const Identifier id = light->id;
  m_description.upsertLight(std::move(light));
  recordUpsert(id, hash, RecordKind::Light, existed ? existedBits : newBits);
  return true;
}

bool SceneRepository::upsertVolume(std::shared_ptr<VolumeObject> volume) {
  if (!volume || volume->id.value == 0) {
    return false;
  }
  // Has to be asked before the store, after which the id would be found in any case and a new
  // volume would be recorded as Changed.
  const bool existed = findVolume(volume->id) != nullptr;
  const std::uint64_t hash = storeHash(volume->Hash, volume->computeHash());
  const Identifier id = volume->id;
  m_description.upsertVolume(std::move(volume));
  recordUpsert(id, hash, RecordKind::Volume, existed ? existedBits : newBits);
  return true;
}

bool SceneRepository::upsertMaterial(std::shared_ptr<MaterialSettings> material) {
  if (!material || material->id.value == 0) {
    return false;
  }
  const std::uint64_t hash = material->computeHash();
  const auto stored = findMaterial(material->id);
  // An unchanged material leaves both the description and the change list alone. The result is
  // still true, so true means accepted, not changed.
  if (stored && stored->getHash() == hash) {
    return true;
  }
  material->setHash(hash);
  const Identifier id = material->id;
  m_description.upsertMaterial(std::move(material));
  recordUpsert(id, hash, RecordKind::Material, stored ? existedBits : newBits);
  return true;
}

bool SceneRepository::upsertInstance(std::shared_ptr<InstanceSettings> instance) {
  if (!instance || instance->id.value == 0) {
    return false;
  }
  // A missing transform becomes the identity, so the steps below can dereference it.
  if (!instance->transform) {
    instance->transform = std::make_unique<quillo::data::static_single_value<glm::mat4>>(glm::mat4(1.0f));
  }
  const auto stored = findInstance(instance->id);
  const Identifier id = instance->id;
  const Identifier modelId = instance->modelId;
  // Taken before the mode 2 branch replaces the stream, so it describes the record as it was
  // received.
  const std::uint64_t hash = storeHash(instance->hash, instance->computeHash());
  // One snapshot, so that the mode and both frame numbers tested below belong together.
  const FrameClock::State clock = m_frameClock->snapshot();
  if (clock.motionMode == 2) {
    // A stored stream that does not follow the clock (stored before the sequence started) cannot
    // continue it either: it would never gain a previous transform.
    const bool restart =
        !stored || clock.currentFrame != clock.previousFrame + 1 ||
        dynamic_cast<const quillo::data::animated_swap<glm::mat4>*>(stored->transform.get()) == nullptr;
    if (restart) {
      auto stream = makeMatrixValue();
      // In mode 2 the new stream follows the clock; it is filled from the received transform,
      // whose own stream is then dropped.
      stream->assign(*instance->transform);
      instance->transform = std::move(stream);
    } else {
      // The stored record may be held by updates and the render side: continue a copy of its stream.
      auto stream = stored->transform->clone();
      // Only the current matrix is taken from the received transform; everything else comes from
      // the copied stream.
      stream->setCurrent(instance->transform->current());
      instance->transform = std::move(stream);
    }
  }
  m_description.upsertInstance(std::move(instance));
  Manifest& list = getManifest().instanceManifest();
  list.recordUpsert(id, hash, (stored ? existedBits : newBits) | ManifestState::InstanceUpsert);
  // recordUpsert takes no parent, so the entry is fetched once more to note the model.
  list.getOrCreateEntry(id).parentId = modelId;
  return true;
}

bool SceneRepository::upsertMeshSettings(std::shared_ptr<Submesh> mesh) {
  if (!mesh || !mesh->id.isAssigned()) {
    return false;
  }
  const auto stored = findMesh(mesh->id);
  if (stored && mesh->geometry.isEmpty() && !stored->geometry.isEmpty()) {
    // Settings travel without geometry: keep the arrays received for this mesh (shared, not copied).
    mesh->geometry = stored->geometry;
    // The hashes have to move along with the arrays. storeArray compares against them, so without
    // them an identical array sent again would be stored and flagged as a change.
    mesh->VertexHash = stored->VertexHash;
    mesh->NormalHash = stored->NormalHash;
    mesh->TexcoordHash = stored->TexcoordHash;
    mesh->IndexHash = stored->IndexHash;
    mesh->ReservedArrayHash = stored->ReservedArrayHash;
  }
  // Has to come before meshSettingsChangeHash, which reads the mesh's Hash.
  mesh->updateHash();
  const std::uint64_t hash = meshSettingsChangeHash(*mesh);
  const Identifier id = mesh->id;
  const Identifier modelId = mesh->MeshId;
  m_description.upsertMesh(std::move(mesh));
  Manifest& list = getManifest().meshManifest();
  list.recordUpsert(id, hash, stored ? existedBits : newBits);
  list.getOrCreateEntry(id).parentId = modelId;
  return true;
}

// Common path of all array upserts. Returns true only when the array was stored; an unassigned
// mesh id, an empty array and an unchanged one give false. arrayHash has to be the hash of the
// elements in array. When taken is set, it has to hold those same elements, because it is stored
// in their place.
template <typename T>
bool SceneRepository::storeArray(MeshArray which, const Identifier& modelId, const Identifier& meshId,
                                 std::span<const T> array, std::uint64_t arrayHash,
                                 std::shared_ptr<quillo::cg::Geometry::Array<T>> taken) {
  if (!meshId.isAssigned()) {
    return false;
  }
  std::shared_ptr<const Submesh> stored = m_description.findMesh(meshId);
  const bool announced = stored != nullptr;
  // Arrays may arrive before the settings of their mesh, so an unknown mesh is stored here first,
  // and stays stored even if the array turns out to be empty. modelId is used only for this; a
  // known mesh keeps the model it has.
  if (!stored) {
    auto created = SubmeshFactory::createSubmesh();
    created->id = meshId;
    created->MeshId = modelId;
    stored = created;
    m_description.upsertMesh(std::move(created));
  }
  if (array.empty()) {
    return false;
  }

  Manifest* list = nullptr;
  std::uint64_t stateBits = 0;
  // The element type settles the list for indices and texcoords at compile time. Vertices and
  // normals are both vec3, so they are told apart at run time by which.
  if constexpr (std::is_same_v<T, std::uint32_t>) {
    list = &getManifest().indexManifest();
    stateBits = ManifestState::Indices | ManifestState::Changed;
  } else if constexpr (std::is_same_v<T, glm::vec2>) {
    list = &getManifest().texcoordManifest();
    stateBits = ManifestState::Texcoords | ManifestState::Changed;
  } else {
    list = which == MeshArray::Vertices ? &getManifest().vertexManifest() : &getManifest().normalManifest();
    stateBits =
        (which == MeshArray::Vertices ? ManifestState::Vertices : ManifestState::Normals) | ManifestState::Changed;
  }
  // The hash exists in two forms: the change list gets arrayHash as passed, the mesh fields get
  // this combined value. A stored field can therefore only be compared with recordHash.
  std::uint64_t recordHash = 0;
  quillo::data::hashCombine(recordHash, arrayHash);

  auto storedArrayHash = [&](const Submesh& mesh) -> std::uint64_t {
    switch (which) {
      case MeshArray::Vertices:
        return mesh.VertexHash;
      case MeshArray::Normals:
        return mesh.NormalHash;
      case MeshArray::Texcoords:
        return mesh.TexcoordHash;
      case MeshArray::Indices:
        return mesh.IndexHash;
    }
    return 0;
  };
  // The list alone would also refuse the array of a mesh that was removed and is now sent again.
  if (!list->setEntry(meshId, arrayHash) && announced && storedArrayHash(*stored) == recordHash) {
    // Reached when the list reports no change, the mesh was known before this call and its stored
    // hash agrees. setEntry stands first in the condition, so the list receives the hash on every
    // path that gets this far.
    return false;
  }

  // The stored mesh may be held by updates and the render side: change a copy (which shares the
  // other arrays) and store that.
  auto mesh = std::make_shared<Submesh>(*stored);
  // A buffer handed over is adopted without copying and becomes part of a stored record, so its
  // holders must not change it afterwards. A plain span belongs to the caller and is copied.
  auto copy = taken ? std::move(taken) : std::make_shared<quillo::cg::Geometry::Array<T>>(array.begin(), array.end());
  switch (which) {
    case MeshArray::Vertices:
      // Every case is compiled for every element type, so the setter call has to be discarded
      // where the buffer type does not fit it.
      if constexpr (std::is_same_v<T, glm::vec3>) {
        mesh->geometry.setVertices(std::move(copy));
      }
      mesh->VertexHash = recordHash;
      break;
    case MeshArray::Normals:
      if constexpr (std::is_same_v<T, glm::vec3>) {
        mesh->geometry.setNormals(std::move(copy));
      }
      mesh->NormalHash = recordHash;
      break;
    case MeshArray::Texcoords:
      if constexpr (std::is_same_v<T, glm::vec2>) {
        mesh->geometry.setTexcoords(std::move(copy));
      }
      mesh->TexcoordHash = recordHash;
      break;
    case MeshArray::Indices:
      if constexpr (std::is_same_v<T, std::uint32_t>) {
        mesh->geometry.setIndices(std::move(copy));
      }
      mesh->IndexHash = recordHash;
      break;
  }
  mesh->updateHash();
  // Read from the mesh, not from modelId, so the change list names the model the stored mesh
  // belongs to.
  const Identifier parentId = mesh->MeshId;
  m_description.upsertMesh(std::move(mesh));

  // The mesh list learns of the array too, but only through the bits of that array and Changed.
  // SettingsUpsert is not set, since no settings arrived.
  Manifest& meshList = getManifest().meshManifest();
  meshList.getOrCreateEntry(meshId).parentId = parentId;
  meshList.setStateBits(meshId, stateBits);
  return true;
}

// The span versions hash the elements here and pass no buffer, so storeArray makes its own copy if
// it stores the array.
bool SceneRepository::upsertVertices(const Identifier& modelId, const Identifier& meshId,
                                     std::span<const glm::vec3> vertices) {
  return storeArray<glm::vec3>(MeshArray::Vertices, modelId, meshId, vertices,
                                HashedArray<glm::vec3>::hashOf(vertices), nullptr);
}

bool SceneRepository::upsertNormals(const Identifier& modelId, const Identifier& meshId,
                                    std::span<const glm::vec3> normals) {
  return storeArray<glm::vec3>(MeshArray::Normals, modelId, meshId, normals, HashedArray<glm::vec3>::hashOf(normals),
                                nullptr);
}

bool SceneRepository::upsertTexcoords(const Identifier& modelId, const Identifier& meshId,
                                      std::span<const glm::vec2> texcoords) {
  return storeArray<glm::vec2>(MeshArray::Texcoords, modelId, meshId, texcoords,
                                HashedArray<glm::vec2>::hashOf(texcoords), nullptr);
}

bool SceneRepository::upsertIndices(const Identifier& modelId, const Identifier& meshId,
                                    std::span<const std::uint32_t> indices) {
  return storeArray<std::uint32_t>(MeshArray::Indices, modelId, meshId, indices,
                                    HashedArray<std::uint32_t>::hashOf(indices), nullptr);
}

namespace {

// Without a buffer the span is empty, which storeArray answers with false. The span points into
// the buffer, so the hashed array has to outlive its use; the callers below hold it as a parameter
// for the whole call.
template <typename T>
std::span<const T> elementsOf(const HashedArray<T>& hashed) {
  return hashed.array() ? std::span<const T>(*hashed.array()) : std::span<const T>{};
}

}  // namespace

// Reuses the hash the array already carries and passes its buffer on, so the elements are neither
// hashed nor copied again. Any kind other than Vertices is stored as normals.
bool SceneRepository::upsertArray(const Identifier& modelId, const Identifier& meshId, Vec3Kind kind,
                                  HashedArray<glm::vec3> array) {
  return storeArray<glm::vec3>(kind == Vec3Kind::Vertices ? MeshArray::Vertices : MeshArray::Normals, modelId, meshId,
                                elementsOf(array), array.hash(), array.array());
}

bool SceneRepository::upsertArray(const Identifier& modelId, const Identifier& meshId,
                                  HashedArray<glm::vec2> texcoords) {
  return storeArray<glm::vec2>(MeshArray::Texcoords, modelId, meshId, elementsOf(texcoords), texcoords.hash(),
                                texcoords.array());
}

bool SceneRepository::upsertArray(const Identifier& modelId, const Identifier& meshId,
                                  HashedArray<std::uint32_t> indices) {
  return storeArray<std::uint32_t>(MeshArray::Indices, modelId, meshId, elementsOf(indices), indices.hash(),
                                    indices.array());
}

// Asks the list to mark the id even when it is not the current camera's, and returns true either
// way. The stored camera is cleared only if its id matches.
bool SceneRepository::deleteCamera(const Identifier& id) {
  markChanged(id, RecordKind::Camera);
  if (findCamera(id)) {
    m_description.setCamera(nullptr);
  }
  return true;
}

bool SceneRepository::deleteRenderSettings(const Identifier& id) {
  markChanged(id, RecordKind::RenderSettings);
  // Refers to the description's own pointer, which the reset below empties, so settings must not
  // be read after it.
  const auto& settings = m_description.getRenderSettings();
  if (settings && settings->id == id) {
    m_description.setRenderSettings(nullptr);
  }
  return true;
}

// Looks the light up first, so an unknown id leaves the change list untouched. Volumes and
// materials follow the same order, while cameras, render settings, instances and meshes are marked
// before any lookup.
bool SceneRepository::deleteLight(const Identifier& id) {
  if (!findLight(id)) {
    LOG(WARNING) << "[SceneRepository] Tried removing light: " << id << " Light not present in the repository";
    return false;
  }
  markChanged(id, RecordKind::Light);
  return m_description.eraseLight(id);
}

bool SceneRepository::deleteVolume(const Identifier& id) {
  if (!findVolume(id)) {
    LOG(WARNING) << "[SceneRepository] Tried removing volume: " << id << " Volume not present in the repository";
    return false;
  }
  markChanged(id, RecordKind::Volume);
  return m_description.eraseVolume(id);
}

bool SceneRepository::deleteMaterial(const Identifier& id) {
  if (!findMaterial(id)) {
    LOG(WARNING) << "[SceneRepository] Tried removing Material: " << id << " Material not present in the repository";
    return false;
  }
  markChanged(id, RecordKind::Material);
  return m_description.eraseMaterial(id);
}

bool SceneRepository::deleteInstance(const Identifier& id) {
  markChanged(id, RecordKind::Instance);
  const auto stored = findInstance(id);
  if (!stored) {
    return false;
  }
  // Noted while the record is still at hand: once it is erased, the description can no longer tell
  // which model the instance belonged to.
  getManifest().instanceManifest().getOrCreateEntry(id).parentId = stored->modelId;
  return m_description.eraseInstance(id);
}

// The removal is passed to the change list even for a mesh that is not stored; false then only
// says that there was nothing to erase.
bool SceneRepository::deleteMesh(const Identifier& id) {
  markChanged(id, RecordKind::Mesh);
  const auto stored = findMesh(id);
  if (!stored) {
    return false;
  }
  // The update description finds the instances of the removed mesh's model through this.
  getManifest().meshManifest().getOrCreateEntry(id).parentId = stored->MeshId;
  // Only the mesh record goes. Instances of its model stay in the description, and the array lists
  // keep their hashes for this id, which is why storeArray also checks the stored mesh.
  return m_description.eraseMesh(id);
}

}  // namespace pryden::shared
