/*
 * Holds the current state of one scene as shared parts that are read-only through these pointers
 * and are replaced whole, never edited in place. Lights, volumes, materials, instances and meshes
 * are keyed by their own id, images by name. No lock is taken, so callers must order concurrent
 * use themselves.
 */
#include "scenemodel/SceneDescription.h"

namespace pryden::shared {

namespace {
constexpr std::size_t imageBuckets = 8;
}

SceneDescription::SceneDescription(const quillo::data::Uuid& sceneId)
    : m_sceneId(sceneId), m_sceneSettings(sceneId), m_images(imageBuckets) {}

void SceneDescription::setVersion(const VersionInformation& version) {
  m_version = version;
}

void SceneDescription::setSceneSettings(const SceneSettings& settings) {
  m_sceneSettings = settings;
}

void SceneDescription::setCamera(std::shared_ptr<const CameraSettings> camera) {
  m_camera = std::move(camera);
}

// A null pointer is stored as it is and makes getSceneName fall back to "Undefined".
void SceneDescription::setRenderSettings(std::shared_ptr<const RenderSettings> settings) {
  m_renderSettings = std::move(settings);
}

// The pointer must not be null, since the key is read through it. An entry with the same id is
// replaced. The other id-keyed upserts work alike.
void SceneDescription::upsertLight(std::shared_ptr<const Light> light) {
  m_lights.insert_or_assign(light->id, std::move(light));
}

void SceneDescription::upsertVolume(std::shared_ptr<const VolumeObject> volume) {
  m_volumes.insert_or_assign(volume->id, std::move(volume));
}

void SceneDescription::upsertMaterial(std::shared_ptr<const MaterialSettings> material) {
  m_materials.insert_or_assign(material->id, std::move(material));
}

void SceneDescription::upsertInstance(std::shared_ptr<const InstanceSettings> instance) {
  m_instances.insert_or_assign(instance->id, std::move(instance));
}

void SceneDescription::upsertMesh(std::shared_ptr<const Submesh> mesh) {
  m_meshes.insert_or_assign(mesh->id, std::move(mesh));
}

// Returns true only when the image was stored. A null image, or one whose name and
// modificationHash match the stored one, changes nothing.
bool SceneDescription::upsertImage(std::shared_ptr<const quillo::cg::Image> image) {
  if (!image) {
    return false;
  }
  auto it = m_images.find(image->name);
  if (it != m_images.end() && it->second->modificationHash == image->modificationHash) {
    return false;
  }
  m_images.insert_or_assign(image->name, std::move(image));
  return true;
}

bool SceneDescription::hasImage(std::string_view name) const {
  return m_images.contains(std::string(name));
}

std::shared_ptr<const quillo::cg::Image> SceneDescription::findImage(std::string_view name) const {
  auto it = m_images.find(std::string(name));
  return it != m_images.end() ? it->second : nullptr;
}

// Starts again with a map built as in the constructor; images still held elsewhere through a
// shared_ptr live on.
void SceneDescription::resetImages() {
  m_images = ImageMap(imageBuckets);
}

const std::string& SceneDescription::getSceneName() const {
  // Static because a reference is returned, which must outlive the call. A reference to sceneName
  // lasts only as long as those render settings do.
  static const std::string undefined = "Undefined";
  return m_renderSettings ? m_renderSettings->sceneName : undefined;
}

}  // namespace pryden::shared
