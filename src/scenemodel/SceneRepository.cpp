#include "scenemodel/SceneRepository.h"

#include "base/data/Hash.h"
#include "logging/Log.h"

namespace pryden::shared {

using quillo::data::FrameClock;
using quillo::data::Identifier;
using quillo::data::TransformStream;

namespace {

std::shared_ptr<FrameClock> makeClock() {
  auto clock = std::make_shared<FrameClock>();
  clock->motionMode = 0;
  clock->previousFrame = -1;
  clock->currentFrame = 0;
  return clock;
}

// Stored records may be read on other threads: write the hash only when it differs, so that
// handing in a record that is already stored (and unchanged) writes nothing.
std::uint64_t storeHash(std::uint64_t& field, std::uint64_t hash) {
  if (field != hash) {
    field = hash;
  }
  return hash;
}

}  // namespace

SceneRepository::SceneRepository(const quillo::data::Uuid& sceneId)
    : m_frameClock(makeClock()), m_description(sceneId) {}

SceneRepository::SceneRepository(const SceneDescription& description)
    : m_frameClock(makeClock()), m_description(description) {}

SceneManifest& SceneRepository::getManifest() {
  if (!m_manifest) {
    m_manifest = std::make_unique<SceneManifest>();
  }
  return *m_manifest;
}

std::shared_ptr<const CameraSettings> SceneRepository::findCamera(const Identifier& id) const {
  const auto& camera = m_description.getCamera();
  return camera && camera->id == id ? camera : nullptr;
}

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

bool SceneRepository::upsertImage(std::shared_ptr<const quillo::cg::Image> image) {
  return m_description.upsertImage(std::move(image));
}

SceneManifest& SceneRepository::markSceneRemoved() {
  SceneManifest& manifest = getManifest();
  manifest.markSceneRemoved();
  return manifest;
}

std::unique_ptr<TransformStream> SceneRepository::makeMatrixValue() const {
  switch (m_frameClock->motionMode.load()) {
    case 1:
      return std::make_unique<quillo::data::animated_prev_curr>();
    case 2:
      return std::make_unique<quillo::data::animated_swap<glm::mat4>>(m_frameClock);
    default:
      return std::make_unique<quillo::data::static_single_value<glm::mat4>>(glm::mat4(0.0f));
  }
}

bool SceneRepository::markChanged(const Identifier& id, RecordKind kind) {
  if (kind == RecordKind::Scene) {
    getManifest().markSceneRemoved();
    return true;
  }
  Manifest* list = getManifest().manifestForKind(kind);
  return list != nullptr && list->markRemoved(id);
}

const ManifestEntry& SceneRepository::recordUpsert(const Identifier& id, std::uint64_t hash, RecordKind kind,
                                                   std::uint64_t bits) {
  static const ManifestEntry empty{};
  Manifest* list = kind == RecordKind::Scene ? nullptr : getManifest().manifestForKind(kind);
  if (list == nullptr) {
    return empty;
  }
  list->recordUpsert(id, hash, bits);
  return list->getOrCreateEntry(id);
}

namespace {
constexpr std::uint64_t existedBits = ManifestState::SettingsUpsert | ManifestState::Changed;
constexpr std::uint64_t newBits = ManifestState::SettingsUpsert | ManifestState::New;
}  // namespace

bool SceneRepository::upsertCamera(std::shared_ptr<CameraSettings> camera) {
  if (!camera || camera->id.value == 0) {
    return false;
  }
  const bool existed = findCamera(camera->id) != nullptr;
  const std::uint64_t hash = storeHash(camera->hash, camera->computeHash());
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
  if (settings->motionBlurEnabled) {
    // Frames first: a reader that sees the new mode also sees the frames it goes with.
    m_frameClock->previousFrame = m_frameClock->currentFrame.load();
    m_frameClock->currentFrame = static_cast<std::int64_t>(settings->absoluteFrame);
    m_frameClock->motionMode = settings->frameSequenceEnabled ? 2 : 1;
  } else {
    m_frameClock->motionMode = 0;
  }
  const bool existed = m_description.getRenderSettings() != nullptr;
  const std::uint64_t hash = storeHash(settings->hash, settings->computeHash());
  const Identifier id = settings->id;
  m_description.setRenderSettings(std::move(settings));
  recordUpsert(id, hash, RecordKind::RenderSettings, existed ? existedBits : ManifestState::SettingsUpsert);
  return true;
}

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
  if (stored && stored->getHash() == hash) {
    return true;
  }
  if (material->getHash() != hash) {
    material->setHash(hash);
  }
  const Identifier id = material->id;
  m_description.upsertMaterial(std::move(material));
  recordUpsert(id, hash, RecordKind::Material, stored ? existedBits : newBits);
  return true;
}

bool SceneRepository::upsertInstance(std::shared_ptr<InstanceSettings> instance) {
  if (!instance || instance->id.value == 0) {
    return false;
  }
  const auto stored = findInstance(instance->id);
  const Identifier id = instance->id;
  const Identifier modelId = instance->modelId;
  if (stored.get() == instance.get()) {
    // The stored record handed in again: nothing arrived, and it must not be changed.
    recordUpsert(id, instance->computeHash(), RecordKind::Instance, existedBits | ManifestState::InstanceUpsert);
    return true;
  }
  const std::uint64_t hash = storeHash(instance->hash, instance->computeHash());
  if (m_frameClock->motionMode.load() == 2) {
    const bool restart = !stored || m_frameClock->currentFrame.load() != m_frameClock->previousFrame.load() + 1;
    if (restart || !stored->transform) {
      auto stream = makeMatrixValue();
      stream->assign(*instance->transform);
      instance->transform = std::move(stream);
    } else {
      // The stored record may be held by updates and the render side: continue a copy of its stream.
      auto stream = stored->transform->clone();
      stream->setCurrent(instance->transform->current());
      instance->transform = std::move(stream);
    }
  }
  m_description.upsertInstance(std::move(instance));
  Manifest& list = getManifest().instanceManifest();
  list.recordUpsert(id, hash, (stored ? existedBits : newBits) | ManifestState::InstanceUpsert);
  list.getOrCreateEntry(id).parentId = modelId;
  return true;
}

bool SceneRepository::deleteCamera(const Identifier& id) {
  markChanged(id, RecordKind::Camera);
  if (findCamera(id)) {
    m_description.setCamera(nullptr);
  }
  return true;
}

bool SceneRepository::deleteRenderSettings(const Identifier& id) {
  markChanged(id, RecordKind::RenderSettings);
  const auto& settings = m_description.getRenderSettings();
  if (settings && settings->id == id) {
    m_description.setRenderSettings(nullptr);
  }
  return true;
}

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
  getManifest().instanceManifest().getOrCreateEntry(id).parentId = stored->modelId;
  return m_description.eraseInstance(id);
}

}  // namespace pryden::shared
