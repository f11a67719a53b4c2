#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/cg/Image.h"
#include "base/data/Hash.h"
#include "base/data/Identifier.h"
#include "base/data/Uuid.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/Light.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/Submesh.h"
#include "scenemodel/VersionInformation.h"
#include "scenemodel/VolumeObject.h"

namespace pryden::shared {

// The complete current state of one scene. Records are held as shared pointers to const: once
// stored, a record is never changed (a change stores a new record), so a copy of the description
// can be read on another thread while this one goes on receiving. Copying copies the maps and
// shares the records. Not thread-safe itself.
class SceneDescription {
public:
  template <typename T>
  using RecordMap = std::unordered_map<quillo::data::Identifier, std::shared_ptr<const T>, quillo::data::IdHash>;
  using ImageMap = std::unordered_map<std::string, std::shared_ptr<const quillo::cg::Image>, quillo::data::TextHash>;

  explicit SceneDescription(const quillo::data::Uuid& sceneId);

  const quillo::data::Uuid& getSceneId() const { return m_sceneId; }
  const VersionInformation& getVersion() const { return m_version; }
  const SceneSettings& getSceneSettings() const { return m_sceneSettings; }
  // Empty when the scene has none yet.
  const std::shared_ptr<const CameraSettings>& getCamera() const { return m_camera; }
  const std::shared_ptr<const RenderSettings>& getRenderSettings() const { return m_renderSettings; }
  const RecordMap<Light>& getLights() const { return m_lights; }
  const RecordMap<VolumeObject>& getVolumes() const { return m_volumes; }
  const RecordMap<MaterialSettings>& getMaterials() const { return m_materials; }
  const RecordMap<InstanceSettings>& getInstances() const { return m_instances; }
  const RecordMap<Submesh>& getMeshes() const { return m_meshes; }
  const ImageMap& getImages() const { return m_images; }

  void setVersion(const VersionInformation& version);
  void setSceneSettings(const SceneSettings& settings);
  // An empty pointer clears the record.
  void setCamera(std::shared_ptr<const CameraSettings> camera);
  void setRenderSettings(std::shared_ptr<const RenderSettings> settings);

  // Store the record under its id, replacing the record stored there; an empty pointer is ignored.
  void upsertLight(std::shared_ptr<const Light> light);
  void upsertVolume(std::shared_ptr<const VolumeObject> volume);
  void upsertMaterial(std::shared_ptr<const MaterialSettings> material);
  void upsertInstance(std::shared_ptr<const InstanceSettings> instance);
  void upsertMesh(std::shared_ptr<const Submesh> mesh);

  // True when a record was stored under the id (and is now gone).
  bool eraseLight(const quillo::data::Identifier& id) { return m_lights.erase(id) > 0; }
  bool eraseVolume(const quillo::data::Identifier& id) { return m_volumes.erase(id) > 0; }
  bool eraseMaterial(const quillo::data::Identifier& id) { return m_materials.erase(id) > 0; }
  bool eraseInstance(const quillo::data::Identifier& id) { return m_instances.erase(id) > 0; }
  bool eraseMesh(const quillo::data::Identifier& id) { return m_meshes.erase(id) > 0; }

  bool hasLight(const quillo::data::Identifier& id) const { return m_lights.contains(id); }
  bool hasVolume(const quillo::data::Identifier& id) const { return m_volumes.contains(id); }
  bool hasMaterial(const quillo::data::Identifier& id) const { return m_materials.contains(id); }
  bool hasInstance(const quillo::data::Identifier& id) const { return m_instances.contains(id); }
  bool hasMesh(const quillo::data::Identifier& id) const { return m_meshes.contains(id); }

  // The stored record, or an empty pointer.
  std::shared_ptr<const Light> findLight(const quillo::data::Identifier& id) const { return find(m_lights, id); }
  std::shared_ptr<const VolumeObject> findVolume(const quillo::data::Identifier& id) const {
    return find(m_volumes, id);
  }
  std::shared_ptr<const MaterialSettings> findMaterial(const quillo::data::Identifier& id) const {
    return find(m_materials, id);
  }
  std::shared_ptr<const InstanceSettings> findInstance(const quillo::data::Identifier& id) const {
    return find(m_instances, id);
  }
  std::shared_ptr<const Submesh> findMesh(const quillo::data::Identifier& id) const { return find(m_meshes, id); }

  // Stores the image under its name unless an image of that name with the same modification hash
  // is stored already. False for an empty pointer and for an unchanged image.
  [[nodiscard]] bool upsertImage(std::shared_ptr<const quillo::cg::Image> image);
  bool hasImage(std::string_view name) const;
  std::shared_ptr<const quillo::cg::Image> findImage(std::string_view name) const;
  void resetImages();

  // The folder a scene file was loaded from (UTF-8, absolute), whose images its records name; empty
  // for scenes that arrive record by record.
  const std::string& getSourceFolder() const { return m_sourceFolder; }
  void setSourceFolder(std::string folder) { m_sourceFolder = std::move(folder); }

  // The render settings' scene name (also when empty); "Undefined" without render settings.
  const std::string& getSceneName() const;

private:
  template <typename T>
  static std::shared_ptr<const T> find(const RecordMap<T>& map, const quillo::data::Identifier& id) {
    auto it = map.find(id);
    return it != map.end() ? it->second : nullptr;
  }

  quillo::data::Uuid m_sceneId;
  VersionInformation m_version;
  SceneSettings m_sceneSettings;
  std::shared_ptr<const CameraSettings> m_camera;
  std::shared_ptr<const RenderSettings> m_renderSettings;
  RecordMap<Light> m_lights;
  RecordMap<VolumeObject> m_volumes;
  RecordMap<MaterialSettings> m_materials;
  RecordMap<InstanceSettings> m_instances;
  RecordMap<Submesh> m_meshes;
  ImageMap m_images;
  std::string m_sourceFolder;
};

}  // namespace pryden::shared
