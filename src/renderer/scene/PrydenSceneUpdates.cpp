/*
 * Applies an incremental scene update to the live scene. applyUpdate takes the render settings
 * first, then background, camera, lights, volumes, materials and polygon objects, and ends by
 * rebuilding the draw lists if needed and invalidating shadow maps. The light, volume and material
 * steps walk a manifest of ids with state bits, while the mesh step uses the update's own change
 * maps. The order matters: later steps read settings, materials and flags that earlier ones have
 * stored.
 */
#include "renderer/scene/PrydenScene.h"

#include <algorithm>

#include "settings/SceneContentMetaData.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/SceneDrawable.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/detail/SceneSupport.h"

namespace pryden {

using quillo::data::Identifier;
using shared::ManifestState;
using scene_detail::isStale;
using scene_detail::contentMetaData;

namespace {

bool hasState(std::uint64_t state, std::uint64_t bit) { return (state & bit) != 0; }

// Null entries are dropped, so the result can be empty even when the input is not; callers check
// for that before building an object.
std::vector<shared::InstanceSettings> copyInstances(
    const std::vector<std::shared_ptr<const shared::InstanceSettings>>& instances) {
  std::vector<shared::InstanceSettings> copies;
  copies.reserve(instances.size());
  for (const auto& instance : instances) {
    if (instance) {
      copies.push_back(*instance);
    }
  }
  return copies;
}

}  // namespace

void PrydenScene::applyUpdate(const std::shared_ptr<const shared::SceneUpdateDescription>& update) {
  if (!update) {
    return;
  }
  // Taken over even when null, so an update without an output request clears the earlier one.
  m_outputDescription = update->getOutput();
  const auto& newRenderSettings = update->getScene().getRenderSettings();
  bool densityChanged = false;
  if (update->hasRenderSettingsChanges() && newRenderSettings) {
    // Both calls compare against the stored settings, so they must come before setRenderSettings
    // below; afterwards no difference would be found.
    updateEnvironment(*newRenderSettings);
    updateGradingLut(*newRenderSettings);
    for (const auto& [id, light] : m_lights) {
      if (light) {
        // Existing lights are adjusted again because the adjustment depends on render settings.
        // The new settings are passed explicitly, as the stored ones are still the old.
        light->update(adjustLightRecord(light->getLight(), newRenderSettings.get()));
      }
    }
    const shared::RenderSettings* current = getRenderSettings();
    // Has to be worked out before the new settings replace the current ones. The very first
    // settings do not count as a density change.
    densityChanged = current != nullptr && current->densityScale != newRenderSettings->densityScale;
    m_sceneDescription.setRenderSettings(newRenderSettings);
  }

  const shared::SceneSettings& before = m_sceneDescription.getSceneSettings();
  const shared::SceneSettings& after = update->getSceneSettings();
  const bool backgroundDiffers =
      before.backgroundColor != after.backgroundColor || before.backgroundOpacity != after.backgroundOpacity ||
      before.hasBackgroundObject != after.hasBackgroundObject || before.backgroundTexture != after.backgroundTexture ||
      before.backgroundMaterial.MaterialId != after.backgroundMaterial.MaterialId ||
      before.backgroundMaterial.computeHash() != after.backgroundMaterial.computeHash();
  // The same name may carry a new image (uploaded again): then the loaded handle is stale.
  const bool backgroundImageChanged =
      after.backgroundTexture != before.backgroundTexture || isStale(m_backgroundTexture, after.backgroundTexture);
  // Only a changed or stale image causes a load; a new background colour or opacity is merely
  // stored below.
  if (after.hasBackgroundObject && (backgroundDiffers || backgroundImageChanged) && backgroundImageChanged) {
    loadBackgroundTexture(after.backgroundTexture);
  }
  m_sceneDescription.setSceneSettings(after);

  if (update->hasCameraChanges()) {
    m_sceneDescription.setCamera(update->getScene().getCamera());
  }

  // Render settings are in place by now, which updateLights relies on through getRenderSettings.
  // Materials come before objects, and both before updateDrawLists, which looks up each object's
  // material by id.
  updateLights(*update);
  updateVolumes(*update);
  updateMaterials(*update);
  updatePolygonObjects(*update);
  if (update->hasMeshChanges() || update->hasMaterialChanges() || update->hasInstanceChanges()) {
    updateDrawLists();
  }
  updateMetaData();
  updateSceneBoundingBox();
  m_changed = true;
  if (update->hasVolumeChanges()) {
    updateVolumesMetaData();
  }
  // Without cascaded shadows a camera move alone leaves the shadow maps valid. The flag is read
  // after updateLights, which refreshes the shadow flags.
  const bool cameraMoved = m_hasCascadedShadows && update->hasCameraChanges();
  const bool geometryChanged = update->hasLightChanges() || update->hasRenderSettingsChanges() ||
                               update->hasMaterialChanges() || update->hasMeshChanges() ||
                               update->hasInstanceChanges();
  // Animated volumes count as changed on every update, even one that does not touch them.
  const bool mediaChanged =
      update->hasLightChanges() || update->hasVolumeChanges() || m_hasAnimatedVolumes || densityChanged;
  invalidateShadowMaps(cameraMoved, geometryChanged, mediaChanged);
  m_lastUpdate = update;
}

void PrydenScene::updateLights(const shared::SceneUpdateDescription& update) {
  if (!update.hasLightChanges()) {
    return;
  }
  const shared::Manifest& changes = update.getManifest()->lightManifest();
  bool addedOrRemoved = false;
  for (const auto& entry : changes.entryList()) {
    const Identifier& id = entry.id;
    const std::uint64_t state = changes.getState(id);
    if (hasState(state, ManifestState::Removed)) {
      // An id that was not in the map erases nothing and so does not trigger a refresh of the
      // names.
      addedOrRemoved |= m_lights.erase(id) > 0;
      continue;
    }
    const auto record = update.getScene().findLight(id);
    if (!record) {
      continue;
    }
    const auto found = m_lights.find(id);
    // A map slot may hold a null component, which is treated like a missing light.
    const bool hasComponent = found != m_lights.end() && found->second;
    if (!hasComponent && hasState(state, ManifestState::New)) {
      m_lights[id] = createLightComponent(*record, getRenderSettings());
      // New for a light that already exists is handled as a change, so sending a light twice does
      // not replace its component. Changed for an unknown light ends in the warning.
      addedOrRemoved = true;
    } else if (hasComponent && (hasState(state, ManifestState::Changed) || hasState(state, ManifestState::New))) {
      found->second->update(adjustLightRecord(*record, getRenderSettings()));
      found->second->setName(record->name);
    } else {
      LOG(WARNING) << "incorrect manifest update state for light: " << id;
    }
  }
  if (addedOrRemoved) {
    if (const auto metaData = contentMetaData()) {
      refreshLightNames(*metaData, this);
    }
  }
  // Runs for plain changes too, not only when lights were added or removed.
  updateShadowFlags();
}

// Volumes have no component object here; the records go straight into the scene description. An
// entry without a record in the update leaves the stored volume as it is.
void PrydenScene::updateVolumes(const shared::SceneUpdateDescription& update) {
  if (!update.hasVolumeChanges()) {
    return;
  }
  const shared::Manifest& changes = update.getManifest()->volumeManifest();
  for (const auto& entry : changes.entryList()) {
    if (hasState(changes.getState(entry.id), ManifestState::Removed)) {
      m_sceneDescription.eraseVolume(entry.id);
    } else if (auto volume = update.getScene().findVolume(entry.id)) {
      m_sceneDescription.upsertVolume(std::move(volume));
    }
  }
}

// Names and the lookup table are refreshed on every call, even when the update carries no material
// changes.
void PrydenScene::updateMaterials(const shared::SceneUpdateDescription& update) {
  if (update.hasMaterialChanges()) {
    const shared::Manifest& changes = update.getManifest()->materialManifest();
    for (const auto& entry : changes.entryList()) {
      const Identifier& id = entry.id;
      const std::uint64_t state = changes.getState(id);
      if (hasState(state, ManifestState::Removed)) {
        // The draw lists may still point at this material. applyUpdate rebuilds them in the same
        // call, and nothing may be drawn before that.
        m_materials.erase(id);
        continue;
      }
      const auto record = update.getScene().findMaterial(id);
      if (!record) {
        continue;
      }
      const auto found = m_materials.find(id);
      const bool hasMaterial = found != m_materials.end() && found->second;
      if (!hasMaterial && hasState(state, ManifestState::New)) {
        m_materials[id] = std::make_shared<Material>(*record);
      } else if (hasMaterial && (hasState(state, ManifestState::Changed) || hasState(state, ManifestState::New))) {
        // Updated in place, so the material keeps its address and pointers to it stay valid.
        found->second->update(*record);
      } else {
        LOG(INFO) << "send manifest update with invalid update flags for a material: " << id;
      }
    }
  }
  if (const auto metaData = contentMetaData()) {
    refreshMaterialNames(*metaData, this);
  }
  updateMaterialLookupTable();
}

// New objects are gathered in a separate list and join the map at the end. That way the instance
// update in between touches only older objects, since the new ones were built from the current
// instances already.
void PrydenScene::updatePolygonObjects(const shared::SceneUpdateDescription& update) {
  const auto& instancesByModel = update.getInstancesByModel();
  const auto& instanceChanges = update.getInstanceChanges();
  std::vector<std::shared_ptr<PolygonObject>> created;
  if (update.hasMeshChanges()) {
    for (const auto& [id, change] : update.getMeshChanges()) {
      // A change without a mesh is ignored unless it is a removal, which needs only the id.
      if (hasState(change.state, ManifestState::Removed) || !change.mesh) {
        if (hasState(change.state, ManifestState::Removed)) {
          m_polygonObjects.erase(id);
        }
        continue;
      }
      const auto found = m_polygonObjects.find(id);
      if (found != m_polygonObjects.end() && found->second) {
        if (change.state != 0) {
          found->second->updateMesh(change);
        }
        continue;
      }
      const auto placed = instancesByModel.find(change.mesh->MeshId);
      // A mesh without instances gets no object yet; the pass below can create it once instances
      // arrive.
      if (placed == instancesByModel.end()) {
        continue;
      }
      auto instances = copyInstances(placed->second);
      if (!instances.empty()) {
        created.push_back(std::make_shared<PolygonObject>(*change.mesh, instances, m_clock));
      }
    }
  }
  // Instances may arrive after their mesh (the mesh came in an earlier update without instances):
  // a submesh of the update's description that still has no object gets one when its model now has
  // instances, so geometry is never left out.
  if (update.hasInstanceChanges()) {
    std::map<Identifier, std::shared_ptr<const shared::Submesh>> meshes;
    for (const auto& [id, mesh] : update.getScene().getMeshes()) {
      if (mesh) {
        meshes[id] = mesh;
      }
    }
    for (const auto& [meshKey, mesh] : meshes) {
      const Identifier id = meshKey;
      // The objects created above are not in the map yet, so they are checked as well. Otherwise a
      // mesh and its instances arriving together would be built twice.
      const bool exists = m_polygonObjects.contains(id) ||
                          std::any_of(created.begin(), created.end(), [id](const auto& o) { return o->getId() == id; });
      if (exists) {
        continue;
      }
      const auto placed = instancesByModel.find(mesh->MeshId);
      if (placed == instancesByModel.end()) {
        continue;
      }
      auto instances = copyInstances(placed->second);
      if (!instances.empty()) {
        created.push_back(std::make_shared<PolygonObject>(*mesh, instances, m_clock));
      }
    }
  }
  if (!instanceChanges.empty() && !instancesByModel.empty()) {
    for (const auto& [id, object] : m_polygonObjects) {
      if (!object) {
        continue;
      }
      // Looked up by mesh id and not by object id, so objects that share a mesh id receive the
      // same instance changes. Both the change and the full instance list must be present.
      const auto changes = instanceChanges.find(object->getMeshId());
      const auto instances = instancesByModel.find(object->getMeshId());
      if (changes != instanceChanges.end() && instances != instancesByModel.end()) {
        object->updateInstances(changes->second, instances->second);
      }
    }
  }
  for (auto& object : created) {
    // std::move is only a cast, so getId is still read from a valid object before the assignment
    // empties the pointer.
    m_polygonObjects[object->getId()] = std::move(object);
  }
  if (const auto metaData = contentMetaData()) {
    refreshMeshNames(*metaData, this);
  }
}

}  // namespace pryden
