#include "renderer/scene/PrydenScene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/MathUtils.h"
#include "base/data/qRuntimeLogger.h"
#include "constants/DefaultValues.h"
#include "engine/settings/HardwareCapabilities.h"
#include "engine/settings/RenderDebugSettings.h"
#include "engine/settings/SceneContentMetaData.h"
#include "engine/settings/SettingsRegistry.h"
#include "gl/Info.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/SceneDrawable.h"
#include "renderer/lights/ShadowmapFactory.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/TextureProjectionParams.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/TextureHandle.h"

namespace pryden {

using quillo::data::Identifier;
using shared::ManifestState;

namespace {

std::shared_ptr<Material>& defaultMaterialSlot() {
  static std::shared_ptr<Material> material;
  return material;
}

std::shared_ptr<Material>& lightShapeMaterialSlot() {
  static std::shared_ptr<Material> material;
  return material;
}

bool hasState(std::uint64_t state, std::uint64_t bit) { return (state & bit) != 0; }

// Registry entries exist once the engine registered its defaults; tests and tools may run without.
std::shared_ptr<SceneContentMetaData> contentMetaData() {
  auto& registry = SettingsRegistry::instance();
  return registry.isRegistered(SettingsKey::SceneContentMetaData) ? registry.get<SceneContentMetaData>() : nullptr;
}

shared::TextureSetting referenceSlot(const std::string& reference) {
  shared::TextureSetting slot;
  slot.Href = reference;
  slot.Sampler = static_cast<std::int32_t>(shared::SamplerFilter::Linear);
  return slot;
}

// A handle made from an older image than the one the image cache now holds under that name (the
// image was uploaded again under the same name).
bool isStale(const std::shared_ptr<TextureHandle>& handle, const std::string& reference) {
  if (reference.empty()) {
    return false;
  }
  if (!handle || handle->getTexture() == nullptr) {
    return true;
  }
  const auto image = ImageResourceManager::getInstance().getImage(reference);
  return image && image->modificationHash != handle->getImageHash();
}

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

template <typename Map>
std::int32_t clampSelection(std::int32_t selection, const Map& map) {
  return std::max(0, std::min(selection, static_cast<std::int32_t>(map.size()) - 1));
}

void appendTo(DrawList& list, Material* material, const std::shared_ptr<PolygonObject>& object) {
  auto entry = std::find_if(list.begin(), list.end(), [material](const DrawListEntry& e) { return e.material == material; });
  if (entry == list.end()) {
    list.push_back(DrawListEntry{material, {}});
    entry = std::prev(list.end());
  }
  entry->objects.push_back(object);
}

}  // namespace

quillo::gl::Shader* ShaderVariantPair::select(const shared::RenderSettings* renderSettings,
                                              const Material& material) const {
  const bool displaced = renderSettings != nullptr && renderSettings->displacementEnabled && material.hasDisplacement();
  quillo::gl::Shader* selected = displaced && alternateShader != nullptr ? alternateShader : defaultShader;
  if (selected != nullptr && specialise) {
    if (quillo::gl::Shader* variant = specialise(*selected, material)) {
      return variant;
    }
  }
  return selected;
}

const std::shared_ptr<Material>& DefaultMaterials::defaultMaterial() {
  auto& slot = defaultMaterialSlot();
  if (!slot) {
    shared::MaterialSettings settings(Identifier(0));
    settings.Diffuse.Enabled = true;
    settings.Reflectance.Enabled = true;
    slot = std::make_shared<Material>(settings);
  }
  return slot;
}

const std::shared_ptr<Material>& DefaultMaterials::lightShapeMaterial() {
  auto& slot = lightShapeMaterialSlot();
  if (!slot) {
    slot = std::make_shared<Material>(Identifier());
    slot->setLightShape(true);
  }
  return slot;
}

std::vector<std::shared_ptr<Material>> DefaultMaterials::pair() { return {defaultMaterial(), lightShapeMaterial()}; }

void DefaultMaterials::release() {
  defaultMaterialSlot().reset();
  lightShapeMaterialSlot().reset();
}

PrydenScene::PrydenScene(const shared::SceneDescription& description,
                         std::shared_ptr<const quillo::data::FrameClock> clock,
                         std::shared_ptr<const shared::RenderOutputDescription> output)
    : m_sceneDescription(description), m_clock(std::move(clock)), m_outputDescription(std::move(output)) {
  m_drawListClassifiers = {
      [this](Material* material, const std::shared_ptr<PolygonObject>& object) {
        if (!material->isTransparent()) {
          appendTo(m_opaqueDrawList, material, object);
        }
      },
      [this](Material* material, const std::shared_ptr<PolygonObject>& object) {
        if (material->isTransparent()) {
          appendTo(m_transparentDrawList, material, object);
        }
      },
      [this](Material* material, const std::shared_ptr<PolygonObject>& object) {
        if (material->castsShadow() || material->isOpaqueCaster()) {
          appendTo(m_shadowCasterDrawList, material, object);
        }
      },
  };
  if (!m_prefilteredEnvironment.initialize(prefilteredEnvironmentSize, prefilteredEnvironmentSize)) {
    LOG(WARNING) << "[PrydenScene] " << getId() << ": the prefiltered environment is not available";
  }
  if (!description.getSourceFolder().empty()) {
    ImageResourceManager::getInstance().getTextureRoots().addRoot(std::filesystem::u8path(description.getSourceFolder()));
  }

  auto& tracer = shared::qRuntimeLogger::getInstance();
  const shared::RenderSettings* renderSettings = getRenderSettings();
  {
    const auto event = tracer.createScopedTraceEvent("extractLights");
    m_lights = extractLights(description, renderSettings);
    updateShadowFlags();
  }
  {
    const auto event = tracer.createScopedTraceEvent("extractMaterials");
    m_materials = extractMaterials(description);
    m_sceneDescription.resetImages();
  }
  {
    const auto event = tracer.createScopedTraceEvent("extractPolygonObjects");
    m_polygonObjects = extractPolygonObjects(m_clock, description);
  }
  if (m_sceneDescription.getSceneSettings().hasBackgroundObject) {
    const auto event = tracer.createScopedTraceEvent("loadBackgroundTexture");
    loadBackgroundTexture(m_sceneDescription.getSceneSettings().backgroundTexture);
  }
  {
    const auto event = tracer.createScopedTraceEvent("update Meta-Data / Tables / Query-Maps");
    updateMetaData();
    updateMaterialLookupTable();
    updateDrawLists();
  }
  if (renderSettings != nullptr) {
    {
      const auto event = tracer.createScopedTraceEvent("loadingEnvMap");
      loadEnvironmentMap(*renderSettings);
    }
    {
      const auto event = tracer.createScopedTraceEvent("updateIrradianceMap");
      updateIrradianceMap(*renderSettings);
    }
    {
      const auto event = tracer.createScopedTraceEvent("updatePrefEnvironment");
      updatePrefEnvironment();
    }
    {
      const auto event = tracer.createScopedTraceEvent("updateGradingLut");
      updateGradingLut(*renderSettings);
    }
  }
  {
    const auto event = tracer.createScopedTraceEvent("updateSceneBoundingBox");
    updateSceneBoundingBox();
  }
  {
    const auto event = tracer.createScopedTraceEvent("updateVolumesMetaData");
    updateVolumesMetaData();
  }
}

PrydenScene::~PrydenScene() {
  m_backgroundTexture.reset();
  m_drawListClassifiers.clear();
}

PrydenScene::LightMap PrydenScene::extractLights(const shared::SceneDescription& description,
                                                 const shared::RenderSettings* renderSettings) {
  LightMap lights;
  for (const auto& [id, light] : description.getLights()) {
    if (light) {
      lights[id] = createLightComponent(*light, renderSettings);
    }
  }
  return lights;
}

std::shared_ptr<LightComponent> PrydenScene::createLightComponent(const shared::Light& light,
                                                                  const shared::RenderSettings* renderSettings) {
  auto component = std::make_shared<LightComponent>(adjustLightRecord(light, renderSettings));
  component->setName(light.name);
  return component;
}

shared::Light PrydenScene::adjustLightRecord(const shared::Light& light, const shared::RenderSettings* renderSettings) {
  shared::Light adjusted = light;
  adjusted.shadow.shadowMap.sizeOverride =
      renderSettings != nullptr ? ShadowmapFactory::computeSizeOverride(*renderSettings, light) : -1;
  return adjusted;
}

PrydenScene::MaterialMap PrydenScene::extractMaterials(const shared::SceneDescription& description) {
  MaterialMap materials;
  for (const auto& [id, settings] : description.getMaterials()) {
    if (settings) {
      materials[id] = std::make_shared<Material>(*settings);
    }
  }
  return materials;
}

PrydenScene::PolygonObjectMap PrydenScene::extractPolygonObjects(
    const std::shared_ptr<const quillo::data::FrameClock>& clock, const shared::SceneDescription& description) {
  // Submeshes and instances sorted by id, so that the objects and their instance order do not
  // follow the description's hash order.
  std::map<Identifier, std::shared_ptr<const shared::Submesh>> meshes;
  std::set<Identifier> meshIds;
  for (const auto& [id, mesh] : description.getMeshes()) {
    if (mesh) {
      meshes[id] = mesh;
      meshIds.insert(mesh->MeshId);
    }
  }
  std::map<Identifier, std::shared_ptr<const shared::InstanceSettings>> instances;
  for (const auto& [id, instance] : description.getInstances()) {
    if (instance) {
      instances[id] = instance;
    }
  }
  PolygonObjectMap objects;
  for (const Identifier& meshId : meshIds) {
    std::vector<shared::InstanceSettings> placed;
    for (const auto& [id, instance] : instances) {
      if (instance->modelId == meshId) {
        placed.push_back(*instance);
      }
    }
    if (placed.empty()) {
      continue;
    }
    for (const auto& [id, mesh] : meshes) {
      if (mesh->MeshId == meshId) {
        auto object = std::make_shared<PolygonObject>(*mesh, placed, clock);
        objects[object->getId()] = std::move(object);
      }
    }
  }
  return objects;
}

void PrydenScene::loadBackgroundTexture(const std::string& reference) {
  m_backgroundTexture = Material::loadTextureHandle(referenceSlot(reference), 0, true, true);
  if (!m_backgroundTexture || m_backgroundTexture->getTexture() == nullptr) {
    LOG(WARNING) << "[Scene] " << getId() << ": Could not load background texture.";
  }
}

void PrydenScene::loadEnvironmentMap(const shared::RenderSettings& renderSettings) {
  m_environmentTexture = Material::loadTextureHandle(referenceSlot(renderSettings.environmentTexture), 0, true, true);
}

void PrydenScene::updateIrradianceMap(const shared::RenderSettings& renderSettings) {
  if (renderSettings.imageBasedLightingEnabled && m_environmentTexture) {
    m_imageBasedLight.update(m_environmentTexture->getImage(), renderSettings);
  }
}

void PrydenScene::updatePrefEnvironment() { m_prefilteredEnvironment.update(m_environmentTexture); }

void PrydenScene::updateGradingLut(const shared::RenderSettings& renderSettings) {
  const shared::RenderSettings* current = getRenderSettings();
  if (!m_gradingLut || current == nullptr || !(renderSettings.curveLut == current->curveLut)) {
    m_gradingLut = Material::loadTextureHandle(renderSettings.curveLut, 0, false, false);
  }
}

void PrydenScene::updateMetaData() {
  m_ssrMaterialCount = 0;
  m_transparentMaterialCount = 0;
  for (const auto& [id, material] : m_materials) {
    if (!material) {
      continue;
    }
    if (material->getSettings().Reflectance.SSRREnabled) {
      ++m_ssrMaterialCount;
    }
    if (material->isTransparent()) {
      ++m_transparentMaterialCount;
    }
  }
}

void PrydenScene::updateMaterialLookupTable() {
  m_materialLookupTable.rebuild(m_materials, DefaultMaterials::pair());
  m_materialLookupTable.upload();
}

void PrydenScene::updateSceneBoundingBox() {
  const quillo::cg::BoundingBox unit(glm::vec3(-0.5f), glm::vec3(0.5f));
  if (!m_polygonObjects.empty()) {
    m_sceneAabb.reset();
    for (const auto& [id, object] : m_polygonObjects) {
      if (object) {
        m_sceneAabb.merge(object->getAabb());
      }
    }
  } else {
    m_sceneAabb = unit;
  }
  if (!m_lights.empty()) {
    m_lightShapeAabb.reset();
    for (const auto& [id, light] : m_lights) {
      if (light && isActiveLight(*light)) {
        m_lightShapeAabb.merge(light->getShapeBounds());
      }
    }
  } else {
    m_lightShapeAabb = unit;
  }
}

void PrydenScene::updateShadowFlags() {
  m_hasCascadedShadows = std::any_of(m_lights.begin(), m_lights.end(), [](const auto& entry) {
    return entry.second && isActiveLight(*entry.second) && entry.second->getShadowMap() != nullptr &&
           entry.second->getShadowMap()->isCascaded();
  });
}

void PrydenScene::updateVolumesMetaData() {
  m_hasAnimatedVolumes = false;
  const shared::RenderSettings* renderSettings = getRenderSettings();
  if (renderSettings != nullptr && !renderSettings->volumetricsEnabled) {
    return;
  }
  for (const auto& [id, volume] : m_sceneDescription.getVolumes()) {
    if (!volume || !volume->Enabled || !volume->NoiseEnabled) {
      continue;
    }
    const bool moves = volume->MovementSpeed != 0.0f && glm::length(volume->MovementVector) > 0.0f;
    if (volume->AnimSpeed != 0.0f || moves) {
      m_hasAnimatedVolumes = true;
      return;
    }
  }
}

bool PrydenScene::isActiveLight(const LightComponent& light) {
  const shared::Light& record = light.getLight();
  return record.enabled &&
         (record.source.diffuseEnabled || record.source.specularEnabled || record.volumetrics.castVolumetricLight);
}

quillo::cg::BoundingBox PrydenScene::getSceneBounds() const {
  quillo::cg::BoundingBox bounds = m_sceneAabb;
  bounds.merge(m_lightShapeAabb);
  return bounds;
}

const quillo::gl::Texture* PrydenScene::getBackgroundTexture() const {
  return m_backgroundTexture ? m_backgroundTexture->getTexture() : nullptr;
}

const quillo::gl::Texture* PrydenScene::getGradingLut() const {
  return m_gradingLut ? m_gradingLut->getTexture() : nullptr;
}

const quillo::gl::Texture* PrydenScene::getPrefilteredEnvironment() const {
  return m_prefilteredEnvironment.getPrefilteredCube();
}

bool PrydenScene::hasActiveOutputRequest() const {
  return m_outputDescription && !m_outputDescription->targets.empty();
}

std::vector<shared::RenderTargetId> PrydenScene::getRequestedPasses() const {
  return m_outputDescription ? m_outputDescription->targets : std::vector<shared::RenderTargetId>{};
}

std::uint64_t PrydenScene::getRenderTicket() const {
  if (m_outputDescription) {
    return m_outputDescription->ticket;
  }
  if (m_lastUpdate && m_lastUpdate->getOutput()) {
    return m_lastUpdate->getOutput()->ticket;
  }
  return std::numeric_limits<std::uint64_t>::max();
}

std::vector<ILightComponent*> PrydenScene::getLightComponents() const {
  std::vector<ILightComponent*> components;
  components.reserve(m_lights.size());
  for (const auto& [id, light] : m_lights) {
    if (light) {
      components.push_back(light.get());
    }
  }
  return components;
}

std::vector<std::shared_ptr<const shared::VolumeObject>> PrydenScene::getVolumeObjects() const {
  std::map<Identifier, std::shared_ptr<const shared::VolumeObject>> sorted;
  for (const auto& [id, volume] : m_sceneDescription.getVolumes()) {
    if (volume) {
      sorted[id] = volume;
    }
  }
  std::vector<std::shared_ptr<const shared::VolumeObject>> volumes;
  volumes.reserve(sorted.size());
  for (auto& [id, volume] : sorted) {
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

bool PrydenScene::hasActiveLights() const {
  return std::any_of(m_lights.begin(), m_lights.end(),
                     [](const auto& entry) { return entry.second && isActiveLight(*entry.second); });
}

bool PrydenScene::hasImageBasedLight() const {
  const shared::RenderSettings* rs = getRenderSettings();
  return rs != nullptr && rs->imageBasedLightingEnabled && rs->imageBasedLightingExposure > 0.0f &&
         !rs->environmentTexture.empty();
}

bool PrydenScene::isAmbientBlack() const {
  const shared::RenderSettings* rs = getRenderSettings();
  const glm::vec3 ambient = rs != nullptr ? rs->ambientColor : glm::vec3(0.0f);
  return ambient.r + ambient.g + ambient.b < 0.01f;
}

bool PrydenScene::needsDefaultLight() const {
  const shared::RenderSettings* rs = getRenderSettings();
  const std::int32_t use = rs != nullptr ? rs->useDefaultLight : 2;
  if (use == static_cast<std::int32_t>(shared::DefaultLightUse::Always)) {
    return true;
  }
  return use == static_cast<std::int32_t>(shared::DefaultLightUse::WhenSceneIsUnlit) && !hasActiveLights() &&
         !hasImageBasedLight() && isAmbientBlack();
}

bool PrydenScene::isMotionBlurActive() const {
  const shared::RenderSettings* rs = getRenderSettings();
  const std::int32_t target = m_sceneDescription.getSceneSettings().renderTarget;
  return rs != nullptr && rs->motionBlurEnabled && target != 1 && target != 2;
}

bool PrydenScene::isVolumetricLiveBlendEnabled() const {
  const shared::RenderSettings* rs = getRenderSettings();
  return rs != nullptr && rs->volumetricsEnabled && rs->liveModeBlendFrames;
}

std::int32_t PrydenScene::getReconstructionLoopCount() const {
  const shared::RenderSettings* rs = getRenderSettings();
  return rs != nullptr ? rs->reconstructionLoopCount : 0;
}

quillo::data::Identifier PrydenScene::getSceneCameraId() const {
  const auto& camera = m_sceneDescription.getCamera();
  return camera != nullptr ? camera->id : quillo::data::Identifier();
}

bool PrydenScene::isVolumetricsEnabled() const {
  const shared::RenderSettings* rs = getRenderSettings();
  return rs != nullptr && rs->volumetricsEnabled;
}

void PrydenScene::refreshContentMetaData(SceneContentMetaData& metaData) const {
  updateSceneContentMetaData(metaData, this);
}

void PrydenScene::setImageBasedLightUniforms(quillo::gl::Shader* shader) const {
  const shared::RenderSettings* rs = getRenderSettings();
  if (shader != nullptr && rs != nullptr && rs->imageBasedLightingEnabled) {
    m_imageBasedLight.setShaderUniforms(shader);
  }
}

void PrydenScene::setMaterialLookupTableUniform(quillo::gl::Shader& shader, const quillo::gl::SamplerState* sampler,
                                                std::int32_t unit) const {
  if (m_materialLookupTable.getTexture() != nullptr) {
    shader.setTexture2D("uMaterialLookupTable", m_materialLookupTable.getTexture(), unit, sampler);
  }
}

void PrydenScene::updateCamera(quillo::cg::Camera& camera, bool resetHistory) {
  const auto& cameraSettings = m_sceneDescription.getCamera();
  const shared::RenderSettings* rs = getRenderSettings();
  if (!cameraSettings || rs == nullptr) {
    return;
  }
  const shared::CameraSettings& cs = *cameraSettings;
  const shared::ViewportSettings& viewport = rs->viewport;
  glm::mat4 view = cs.viewMatrix;
  float nearPlane = cs.nearPlane;
  float farPlane = cs.farPlane;
  camera.setName(std::string(cs.getName()));
  camera.setProjectionPreset(cs.projectionPreset);

  const bool orthographic = cs.projectionType == shared::CameraSettings::projectionOrthographic;
  const std::int32_t preset = cs.projectionPreset;
  if (orthographic && preset >= 1 && preset <= 6) {
    const int axis = (preset - 1) / 2;
    const float lo = m_sceneAabb.min[axis];
    const float hi = m_sceneAabb.max[axis];
    const bool fromMaximum = preset == 2 || preset == 3 || preset == 5;
    view[3][2] = (fromMaximum ? -hi : lo) - 0.01f;
    nearPlane = 0.0f;
    farPlane = std::abs(hi - lo) + 0.01f;
  }

  const double width = viewport.width;
  const double height = viewport.height;
  const auto overscanned = rs->getOverscannedViewport().size;
  // A zero-sized viewport (or overscan) would give infinite scales: fall back to the plain size, or 1.
  const double ow = overscanned.x > 0 ? overscanned.x : std::max(width, 1.0);
  const double oh = overscanned.y > 0 ? overscanned.y : std::max(height, 1.0);
  double a1 = width / height;
  if (!std::isfinite(a1) || a1 <= 0.0) {
    a1 = 1.0;
  }
  double a2 = static_cast<double>(viewport.finalWidth) / viewport.finalHeight;
  if (!std::isfinite(a2) || a2 <= 0.0) {
    a2 = a1;
  }
  glm::dvec2 filmOffset = cs.filmOffset;
  if (a1 > a2) {
    filmOffset.x = filmOffset.x * a2 / a1;
  } else {
    filmOffset.y = filmOffset.y / (a2 / a1);
  }
  const glm::dvec2 shift(filmOffset.x * width / ow, filmOffset.y * height / oh);

  double finalWidth = viewport.finalWidth;
  double finalHeight = viewport.finalHeight;
  if (orthographic) {
    const double zoom = cs.zoom != 0.0f ? cs.zoom : 1.0;
    const double scale = viewport.orthoScale / zoom;
    quillo::cg::fitAspectRatio(width * scale, height * scale, finalWidth, finalHeight);
    camera.setOrthographic(static_cast<float>(ow * scale), static_cast<float>(oh * scale),
                           static_cast<float>(finalWidth), static_cast<float>(finalHeight), nearPlane, farPlane, shift,
                           filmOffset);
  } else {
    quillo::cg::fitAspectRatio(width, height, finalWidth, finalHeight);
    const double halfTan = std::tan(cs.verticalFov * 0.5);
    const double safeHeight = height > 0.0 ? height : 1.0;
    double fittedHeight = finalHeight;
    if (!std::isfinite(fittedHeight) || fittedHeight <= 0.0) {
      fittedHeight = safeHeight;
    }
    const auto fov = static_cast<float>(2.0 * std::atan(halfTan * fittedHeight / safeHeight));
    const auto aspect = static_cast<float>(a2 / (a2 <= a1 ? viewport.fovScale : 1.0));
    const auto overscanFov = static_cast<float>(2.0 * std::atan(halfTan * oh / safeHeight));
    const auto overscanAspect = static_cast<float>(ow / oh);
    camera.setPerspective(overscanFov, overscanAspect, nearPlane, farPlane, shift, fov, aspect, filmOffset);
    camera.updateProjection();
  }
  camera.updateViewMatrix(view);
  camera.setVolumetricsFarClip(cs.volumetricsFarClip);
  camera.setId(cs.id);
  if (resetHistory) {
    camera.storePreviousMatrices();
  }
}

void PrydenScene::updateShadowCameras(const quillo::cg::Camera& camera) {
  for (const auto& [id, light] : m_lights) {
    if (light && isActiveLight(*light) && light->getLightModel() != nullptr) {
      light->getLightModel()->updateShadowCamera(*light, *this, camera);
    }
  }
}

void PrydenScene::onFrameFinished() {
  m_changed = false;
  if (m_outputDescription) {
    LOG(DEBUG) << "Clearing outputDescription for [ " << m_outputDescription->sceneName << " : "
               << m_outputDescription->sceneId << " ] : " << m_outputDescription->ticket;
    m_outputDescription.reset();
  }
}

void PrydenScene::applyUpdate(const std::shared_ptr<const shared::SceneUpdateDescription>& update) {
  if (!update) {
    return;
  }
  m_outputDescription = update->getOutput();
  const auto& newRenderSettings = update->getScene().getRenderSettings();
  bool densityChanged = false;
  if (update->hasRenderSettingsChanges() && newRenderSettings) {
    updateEnvironment(*newRenderSettings);
    updateGradingLut(*newRenderSettings);
    for (const auto& [id, light] : m_lights) {
      if (light) {
        light->update(adjustLightRecord(light->getLight(), newRenderSettings.get()));
      }
    }
    const shared::RenderSettings* current = getRenderSettings();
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
  if (after.hasBackgroundObject && (backgroundDiffers || backgroundImageChanged) && backgroundImageChanged) {
    loadBackgroundTexture(after.backgroundTexture);
  }
  m_sceneDescription.setSceneSettings(after);

  if (update->hasCameraChanges()) {
    m_sceneDescription.setCamera(update->getScene().getCamera());
  }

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
  const bool cameraMoved = m_hasCascadedShadows && update->hasCameraChanges();
  const bool geometryChanged = update->hasLightChanges() || update->hasRenderSettingsChanges() ||
                               update->hasMaterialChanges() || update->hasMeshChanges() ||
                               update->hasInstanceChanges();
  const bool mediaChanged =
      update->hasLightChanges() || update->hasVolumeChanges() || m_hasAnimatedVolumes || densityChanged;
  invalidateShadowMaps(cameraMoved, geometryChanged, mediaChanged);
  m_lastUpdate = update;
}

void PrydenScene::updateEnvironment(const shared::RenderSettings& renderSettings) {
  const shared::RenderSettings* current = getRenderSettings();
  const bool environmentChanged = current == nullptr ||
                                  current->environmentTexture != renderSettings.environmentTexture ||
                                  isStale(m_environmentTexture, renderSettings.environmentTexture);
  if (environmentChanged) {
    loadEnvironmentMap(renderSettings);
  }
  const bool lightingChanged =
      current == nullptr || current->imageBasedLightingEnabled != renderSettings.imageBasedLightingEnabled ||
      current->imageBasedLightingExposure != renderSettings.imageBasedLightingExposure ||
      current->imageBasedLightingOcclusion != renderSettings.imageBasedLightingOcclusion ||
      current->imageBasedLightingSamples != renderSettings.imageBasedLightingSamples ||
      current->specularExposure != renderSettings.specularExposure;
  if (lightingChanged || environmentChanged) {
    updateIrradianceMap(renderSettings);
    if (environmentChanged) {
      updatePrefEnvironment();
    }
  }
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
      addedOrRemoved |= m_lights.erase(id) > 0;
      continue;
    }
    const auto record = update.getScene().findLight(id);
    if (!record) {
      continue;
    }
    const auto found = m_lights.find(id);
    const bool hasComponent = found != m_lights.end() && found->second;
    if (!hasComponent && hasState(state, ManifestState::New)) {
      m_lights[id] = createLightComponent(*record, getRenderSettings());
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
  updateShadowFlags();
}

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

void PrydenScene::updateMaterials(const shared::SceneUpdateDescription& update) {
  if (update.hasMaterialChanges()) {
    const shared::Manifest& changes = update.getManifest()->materialManifest();
    for (const auto& entry : changes.entryList()) {
      const Identifier& id = entry.id;
      const std::uint64_t state = changes.getState(id);
      if (hasState(state, ManifestState::Removed)) {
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

void PrydenScene::updatePolygonObjects(const shared::SceneUpdateDescription& update) {
  const auto& instancesByModel = update.getInstancesByModel();
  const auto& instanceChanges = update.getInstanceChanges();
  std::vector<std::shared_ptr<PolygonObject>> created;
  if (update.hasMeshChanges()) {
    for (const auto& [id, change] : update.getMeshChanges()) {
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
      const auto changes = instanceChanges.find(object->getMeshId());
      const auto instances = instancesByModel.find(object->getMeshId());
      if (changes != instanceChanges.end() && instances != instancesByModel.end()) {
        object->updateInstances(changes->second, instances->second);
      }
    }
  }
  for (auto& object : created) {
    m_polygonObjects[object->getId()] = std::move(object);
  }
  if (const auto metaData = contentMetaData()) {
    refreshMeshNames(*metaData, this);
  }
}

void PrydenScene::updateDrawLists() {
  m_opaqueDrawList.clear();
  m_opaqueDrawOrder.clear();
  m_shadowCasterDrawList.clear();
  m_transparentDrawList.clear();
  for (const auto& [id, object] : m_polygonObjects) {
    if (!object || !object->isEnabled() || !object->hasAllVertexInfos()) {
      continue;
    }
    const auto found = m_materials.find(object->getMaterialId());
    Material* material = found != m_materials.end() && found->second ? found->second.get()
                                                                       : DefaultMaterials::defaultMaterial().get();
    for (const auto& classify : m_drawListClassifiers) {
      classify(material, object);
    }
  }
}

void PrydenScene::renderObjectDrawList(const ShaderVariantPair& shaders, const DrawList& list,
                                       const std::function<void(quillo::gl::Shader&, std::int32_t&)>& materialCallback,
                                       const std::function<bool(const PolygonObject&)>& objectFilter,
                                       std::pair<std::int32_t, std::int32_t>* counters, std::uint32_t flags,
                                       SamplerCache* samplers) {
  const auto& registry = SettingsRegistry::instance();
  const std::int32_t unitCount =
      registry.isRegistered(SettingsKey::HardwareCapabilities)
          ? registry.get<HardwareCapabilities>()->maxCombinedTextureImageUnits
          : HardwareCapabilities{}.maxCombinedTextureImageUnits;
  const shared::RenderSettings* rs = getRenderSettings();
  const DisplacementSettings displacement = DisplacementSettings::fromRenderSettings(rs);
  const bool cullFaceWasOn = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
  auto& tracer = shared::qRuntimeLogger::getInstance();
  for (const auto& entry : list) {
    std::int32_t unit = 0;
    quillo::gl::Shader* shader = shaders.select(rs, *entry.material);
    if (shader == nullptr) {
      LOG(WARNING) << "No valid shader was available for rendering";
      continue;
    }
    shader->use();
    if (materialCallback) {
      materialCallback(*shader, unit);
    }
    if ((flags & skipMaterialUniforms) == 0) {
      entry.material->setUniforms(*shader, unit, samplers);
    }
    entry.material->setDisplacementUniforms(displacement, *shader, unit, samplers);
    for (const auto& object : entry.objects) {
      if (!object->isEnabled()) {
        continue;
      }
      if ((flags & managedFaceCulling) != 0) {
        const std::int32_t mode = object->getCullMode();
        const bool cull = mode == 1 || (mode == 2 && rs != nullptr && rs->cullBackfaces);
        cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
      }
      if ((flags & reuseCulling) == 0) {
        object->clearCulled();
        if (objectFilter) {
          bool visible = true;
          {
            const auto event = tracer.createScopedTraceEvent("Frustum-Culling");
            visible = objectFilter(*object);
          }
          if (!visible) {
            if (counters != nullptr) {
              ++counters->second;
            }
            object->setCulled();
            continue;
          }
        }
      } else if (object->isCulled()) {
        continue;
      }
      object->draw(*shader);
      if (counters != nullptr) {
        ++counters->first;
      }
    }
  }
  const GLuint defaultSampler = quillo::gl::SamplerState::getDefaultSampler();
  for (std::int32_t unit = 0; unit < unitCount; ++unit) {
    glBindTextureUnit(static_cast<GLuint>(unit), 0);
    glBindSampler(static_cast<GLuint>(unit), defaultSampler);
  }
  if ((flags & managedFaceCulling) != 0) {
    cullFaceWasOn ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
  }
}

void PrydenScene::renderOpaqueObjects(const ShaderVariantPair& shaders,
                                      const std::function<void(quillo::gl::Shader&, std::int32_t&)>& materialCallback,
                                      const std::function<bool(const PolygonObject&)>& objectFilter,
                                      std::pair<std::int32_t, std::int32_t>* counters, std::uint32_t flags,
                                      SamplerCache* samplers) {
  std::function<bool(const PolygonObject&)> filter = objectFilter;
  const auto& registry = SettingsRegistry::instance();
  const auto metaData = contentMetaData();
  const bool onlySelected = registry.isRegistered(SettingsKey::RenderDebugSettings) &&
                            registry.get<RenderDebugSettings>()->renderOnlySelected;
  if (onlySelected && metaData && metaData->selectedMesh >= 0 &&
      static_cast<std::size_t>(metaData->selectedMesh) < m_polygonObjects.size()) {
    const PolygonObject* selected = std::next(m_polygonObjects.begin(), metaData->selectedMesh)->second.get();
    if (selected != nullptr) {
      filter = [selected, objectFilter](const PolygonObject& object) {
        return &object == selected && (!objectFilter || objectFilter(object));
      };
    }
  }
  renderObjectDrawList(shaders, getOpaqueDrawOrder(), materialCallback, filter, counters, flags, samplers);
}

void PrydenScene::sortOpaqueFrontToBack(const glm::mat4& view) {
  struct Keyed {
    float depth;
    Material* material;
    const std::shared_ptr<PolygonObject>* object;
  };
  std::vector<Keyed> keyed;
  for (const auto& entry : m_opaqueDrawList) {
    for (const auto& object : entry.objects) {
      float depth = std::numeric_limits<float>::infinity();
      if (object && !object->getAabb().isEmpty()) {
        for (const glm::vec4& corner : object->getAabb().getCorners()) {
          depth = std::min(depth, -(view * corner).z);
        }
      }
      keyed.push_back({depth, entry.material, &object});
    }
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.depth < b.depth; });
  m_opaqueDrawOrder.clear();
  for (const Keyed& k : keyed) {
    if (m_opaqueDrawOrder.empty() || m_opaqueDrawOrder.back().material != k.material) {
      m_opaqueDrawOrder.push_back({k.material, {}});
    }
    m_opaqueDrawOrder.back().objects.push_back(*k.object);
  }
}

void PrydenScene::renderTransparentObjects(
    const ShaderVariantPair& shaders, const std::function<void(quillo::gl::Shader&, std::int32_t&)>& materialCallback,
    const std::function<bool(const PolygonObject&)>& objectFilter, std::pair<std::int32_t, std::int32_t>* counters,
    SamplerCache* samplers) {
  renderObjectDrawList(shaders, m_transparentDrawList, materialCallback, objectFilter, counters, 0, samplers);
}

void PrydenScene::renderShadowCasters(const ShadowCasterShaders& shaders, const ShadowUniformCallback& setUniforms,
                                      const ShadowCullingPredicate& isVisible, ShadowCasterStatistics* statistics) {
  const ShaderVariantPair pair{shaders.plain, shaders.tessellated};
  std::function<void(quillo::gl::Shader&, std::int32_t&)> callback;
  if (setUniforms) {
    callback = [&setUniforms](quillo::gl::Shader& shader, std::int32_t&) { setUniforms(shader); };
  }
  std::function<bool(const PolygonObject&)> filter;
  if (isVisible) {
    filter = [&isVisible](const PolygonObject& object) { return isVisible(object.getAabb()); };
  }
  std::pair<std::int32_t, std::int32_t> counters{0, 0};
  renderObjectDrawList(pair, m_shadowCasterDrawList, callback, filter, &counters, managedFaceCulling, nullptr);
  if (statistics != nullptr) {
    statistics->rendered += static_cast<std::uint32_t>(counters.first);
    statistics->culled += static_cast<std::uint32_t>(counters.second);
  }
}

void PrydenScene::renderLightShapes(quillo::gl::Shader& shader, const quillo::cg::Camera& camera,
                                    bool withMaterialUniforms) {
  const glm::mat4 view = camera.getViewMatrix();
  const glm::mat4 previousView =
      camera.getPreviousViewMatrix() == glm::mat4(1.0f) ? view : camera.getPreviousViewMatrix();
  shader.use();
  shader.setUniform("uViewMatrix", view);
  shader.setUniform("uPrevViewMatrix", previousView);
  shader.setUniform("uProjectionMatrix", camera.getProjectionMatrix());
  shader.setUniform("uRenderProjectionMatrix", camera.getRenderProjectionMatrix());
  const auto& assignment = defaults::defaultMaterialAssignment();
  TextureProjectionParams(assignment).setUniforms(shader, assignment);
  if (withMaterialUniforms) {
    for (const char* name : {"uUseDiffuseTexture", "uUseSpecularTexture", "uUseGlossinessTexture", "uUseNormalTexture",
                             "uDisplacementType", "uUseEnvironmentTexture", "uUseParallaxMapping", "uParallaxSteps",
                             "uUseMaskTexture", "uUseEmissiveTexture"}) {
      shader.setUniform(name, GLint{0});
    }
    shader.setUniform("uDiffuseColor", glm::vec3(0.0f));
    shader.setUniform("uSpecularColor", glm::vec3(0.0f));
    shader.setUniform("uReflectance", 0.0f);
    shader.setUniform("uGlossiness", 0.0f);
    shader.setUniform("uParallaxStrength", 0.0f);
    shader.setUniform("uEyePositionWorld", camera.getPosition());
    shader.setUniform("uObjectId", -1.0f);
    shader.setUniform("uMaterialLookupTableCoordY", DefaultMaterials::lightShapeMaterial()->getLookupTableCoordY());
  }
  const bool cullFaceWasOn = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
  GLint cullFaceMode = GL_BACK;
  glGetIntegerv(GL_CULL_FACE_MODE, &cullFaceMode);
  glCullFace(GL_FRONT);
  for (const auto& [id, light] : m_lights) {
    if (!light || !isActiveLight(*light) || !light->isVisible()) {
      continue;
    }
    const shared::Light& record = light->getLight();
    if (record.type != shared::Light::typeArea || !record.area.showSurface) {
      continue;
    }
    ISceneDrawable* shape = nullptr;
    switch (record.area.shape) {
      case 0:
        shape = SceneDisk::instance();
        break;
      case 1:
      case 4:
        shape = SceneQuad::instance();
        break;
      case 3:
        shape = SceneSphere::instance();
        break;
      default:
        LOG(WARNING) << "Area-Light shape " << record.area.shape << " is not supported";
        continue;
    }
    if (shape == nullptr) {
      continue;
    }
    const glm::mat4 model = record.viewMatrix * glm::scale(glm::mat4(1.0f), record.area.size * 0.5f);
    const glm::vec3 color = record.source.intensity * record.source.color;
    if (withMaterialUniforms) {
      shader.setUniform("uEmissiveColor", color);
      shader.setUniform("uEmissiveBrightness", 1.0f);
      shader.setUniform("uEmissiveStrength", 1.0f);
    } else {
      shader.setUniform("uColor", glm::vec4(color, 1.0f));
    }
    record.source.oneSided ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    shader.setUniform("uModelMatrix", model);
    shader.setUniform("uPrevModelMatrix", model);
    shader.setUniform("uModelColor", glm::vec4(1.0f));
    shape->draw();
  }
  cullFaceWasOn ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
  glCullFace(static_cast<GLenum>(cullFaceMode));
}

void PrydenScene::invalidateShadowMaps(bool cameraMoved, bool geometryChanged, bool mediaChanged) {
  if (!cameraMoved && !geometryChanged && !mediaChanged) {
    return;
  }
  for (const auto& [id, light] : m_lights) {
    if (!light || !isActiveLight(*light)) {
      continue;
    }
    IShadowmap* shadowMap = light->getShadowMap();
    if (shadowMap != nullptr && (geometryChanged || shadowMap->isCascaded())) {
      shadowMap->setNeedsUpdate(true);
    }
    if (mediaChanged && light->getExtinctionMap() != nullptr) {
      light->getExtinctionMap()->setNeedsUpdate(true);
    }
  }
}

glm::vec4 PrydenScene::fitImageToWindow(std::int32_t imageWidth, std::int32_t imageHeight, const glm::vec2& windowSize,
                                        bool mirror) {
  const float w = windowSize.x;
  const float h = windowSize.y;
  const float cx = w * 0.5f;
  const float cy = h * 0.5f;
  const auto iw = static_cast<float>(imageWidth);
  const auto ih = static_cast<float>(imageHeight);
  glm::vec4 rect;
  if ((w < iw || h < ih) && ih > 0.0f && h > 0.0f) {
    const float ratio = iw / ih;
    if (ratio > w / h) {
      rect = glm::vec4(0.0f, cy - cx / ratio, w, cy + cx / ratio);
    } else {
      rect = glm::vec4(cx - cy * ratio, 0.0f, cx + cy * ratio, h);
    }
  } else {
    rect = glm::vec4(cx - iw * 0.5f, cy - ih * 0.5f, cx + iw * 0.5f, cy + ih * 0.5f);
  }
  if (mirror) {
    std::swap(rect.x, rect.z);
  }
  return rect;
}

std::int64_t PrydenScene::videoMemoryKb() { return quillo::gl::Info::getVideoMemoryKb(); }

void updateSceneContentMetaData(SceneContentMetaData& metaData, const PrydenScene* scene) {
  if (scene == nullptr) {
    return;
  }
  metaData.sceneId = scene->getId();
  metaData.lightNames.clear();
  metaData.selectedLight = 0;
  for (const auto& [id, light] : scene->getLights()) {
    metaData.lightNames.push_back(light ? light->getName() : std::string());
  }
  metaData.meshNames.clear();
  for (const auto& [id, object] : scene->getPolygonObjects()) {
    metaData.meshNames.push_back(object ? object->getName() : std::string());
  }
  metaData.selectedMesh = 0;
  metaData.materialNames.clear();
  for (const auto& [id, material] : scene->getMaterials()) {
    metaData.materialNames.push_back(material ? material->getName() : std::string());
  }
  metaData.selectedMaterial = 0;
}

void refreshLightNames(SceneContentMetaData& metaData, const PrydenScene* scene) {
  if (scene == nullptr || metaData.sceneId != scene->getId()) {
    return;
  }
  metaData.lightNames.clear();
  for (const auto& [id, light] : scene->getLights()) {
    metaData.lightNames.push_back(light ? light->getName() : std::string());
  }
  metaData.selectedLight = clampSelection(metaData.selectedLight, scene->getLights());
}

void refreshMaterialNames(SceneContentMetaData& metaData, const PrydenScene* scene) {
  if (scene == nullptr || metaData.sceneId != scene->getId()) {
    return;
  }
  metaData.materialNames.clear();
  for (const auto& [id, material] : scene->getMaterials()) {
    metaData.materialNames.push_back(material ? material->getName() : std::string());
  }
  metaData.selectedMaterial = clampSelection(metaData.selectedMaterial, scene->getMaterials());
}

void refreshMeshNames(SceneContentMetaData& metaData, const PrydenScene* scene) {
  if (scene == nullptr || metaData.sceneId != scene->getId()) {
    return;
  }
  metaData.meshNames.clear();
  for (const auto& [id, object] : scene->getPolygonObjects()) {
    metaData.meshNames.push_back(object ? object->getName() : std::string());
  }
  metaData.selectedMesh = clampSelection(metaData.selectedMesh, scene->getPolygonObjects());
}

}  // namespace pryden
