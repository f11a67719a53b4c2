/*
 * Holds the render side of a scene description and answers the renderer's questions about it. The
 * constructor extracts lights, materials and polygon objects into maps keyed by id, then derives
 * material counts, the lookup table, bounds and volume data from what it has. updateCamera()
 * combines camera settings, viewport and scene box into a camera, which updateShadowCameras()
 * passes on to the models of active lights. Queries that depend on render settings have an answer
 * for when there are none. An output request lasts until onFrameFinished() drops it. The free
 * functions at the end copy names into lists that carry a selected position.
 */
#include "renderer/scene/PrydenScene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/MathUtils.h"
#include "base/data/qRuntimeLogger.h"
#include "constants/DefaultValues.h"
#include "settings/SceneContentMetaData.h"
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

namespace {

std::shared_ptr<Material>& defaultMaterialSlot() {
  // A function-local static is set up on the first call, so the slot is ready whichever code asks
  // first. It begins empty and is filled by defaultMaterial().
  static std::shared_ptr<Material> material;
  return material;
}

std::shared_ptr<Material>& lightShapeMaterialSlot() {
  static std::shared_ptr<Material> material;
  return material;
}

template <typename Map>
std::int32_t clampSelection(std::int32_t selection, const Map& map) {
  // Keeps an index inside the map: with 3 entries a selection of 5 becomes 2. For an empty map the
  // upper limit is -1, which the outer max turns into 0.
  return std::max(0, std::min(selection, static_cast<std::int32_t>(map.size()) - 1));
}

void appendTo(DrawList& list, Material* material, const std::shared_ptr<PolygonObject>& object) {
  // Groups objects by material in order of first appearance: objects 1 and 3 with one material and
  // 2 with another give the entries 1 3 and then 2. Materials are compared by address, so two with
  // equal settings stay apart.
  auto entry = std::find_if(list.begin(), list.end(), [material](const DrawListEntry& e) { return e.material == material; });
  if (entry == list.end()) {
    list.push_back(DrawListEntry{material, {}});
    // The search ended at end(), so the iterator has to be pointed at the new entry before it is
    // used below.
    entry = std::prev(list.end());
  }
  entry->objects.push_back(object);
}

}  // namespace

const std::shared_ptr<Material>& DefaultMaterials::defaultMaterial() {
  // Built on first use and again after release(). The result refers to the slot itself, so whoever
  // needs the material beyond release() has to copy the shared pointer.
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

// Empties both slots. A material lives on as long as another shared pointer holds it, while the
// next request through this class builds a new one.
void DefaultMaterials::release() {
  defaultMaterialSlot().reset();
  lightShapeMaterialSlot().reset();
}

PrydenScene::PrydenScene(const shared::SceneDescription& description,
                         std::shared_ptr<const quillo::data::FrameClock> clock,
                         std::shared_ptr<const shared::RenderOutputDescription> output)
    : m_sceneDescription(description), m_clock(std::move(clock)), m_outputDescription(std::move(output)) {
  // The first two tests exclude each other, so an object goes to the opaque or the transparent
  // list. The caster test is independent of them, so a transparent material that casts shadows
  // puts its object in two lists. The material must not be null, as the lambdas dereference it.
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
  // Comes before the environment steps below, as the passes need its shaders and cube. A failure
  // is logged and the rest of the scene is still built.
  if (!m_prefilteredEnvironment.initialize(prefilteredEnvironmentSize, prefilteredEnvironmentSize)) {
    LOG(WARNING) << "[PrydenScene] " << getId() << ": the prefiltered environment is not available";
  }
  if (!description.getSourceFolder().empty()) {
    // Registered before the background and environment textures are loaded below. u8path reads the
    // folder as UTF-8 whatever the platform's own narrow encoding is.
    ImageResourceManager::getInstance().getTextureRoots().addRoot(std::filesystem::u8path(description.getSourceFolder()));
  }

  auto& tracer = shared::qRuntimeLogger::getInstance();
  const shared::RenderSettings* renderSettings = getRenderSettings();
  {
    const auto event = tracer.createScopedTraceEvent("extractLights");
    m_lights = extractLights(description, renderSettings);
    // Follows the extraction because the flag is worked out from m_lights.
    updateShadowFlags();
  }
  {
    const auto event = tracer.createScopedTraceEvent("extractMaterials");
    m_materials = extractMaterials(description);
    // Resets the images of the scene's own copy once the materials exist; the extraction steps
    // read the caller's description instead.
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
    // The counts and the lookup table are derived from m_materials, so they have to wait for the
    // extraction above.
    updateMetaData();
    updateMaterialLookupTable();
    updateDrawLists();
  }
  // Without render settings the environment, irradiance and grading steps are skipped, while
  // bounds and volume data are still worked out.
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
  // The classifiers capture this, so they are dropped while the draw lists they write to still
  // exist.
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
  // Works on a copy, so the description's light is left as it is. Without render settings there is
  // nothing to compute a shadow map size from, and the override is -1.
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
  // Several submeshes can share one MeshId; the set holds it once, so their instances are gathered
  // a single time.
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
      // Instances refer to the mesh as a whole, so its submeshes all get the same placements: 3
      // submeshes and 2 instances give 3 objects of 2 instances each.
      if (instance->modelId == meshId) {
        placed.push_back(*instance);
      }
    }
    // A mesh that is not placed anywhere gets no object, and so no buffers on the GPU.
    if (placed.empty()) {
      continue;
    }
    for (const auto& [id, mesh] : meshes) {
      if (mesh->MeshId == meshId) {
        auto object = std::make_shared<PolygonObject>(*mesh, placed, clock);
        // std::move is just a cast, so getId() still reads the object, and the assignment empties
        // the pointer afterwards. The key is the submesh id, which the PolygonObject constructor
        // sets.
        objects[object->getId()] = std::move(object);
      }
    }
  }
  return objects;
}

void PrydenScene::updateMetaData() {
  // Starts from zero so that a repeated call does not add to the old counts. A material with both
  // traits is counted in both.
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
  // rebuild() has to come first, because upload() sends its result. The shared default materials
  // are passed apart from the scene's own.
  m_materialLookupTable.rebuild(m_materials, DefaultMaterials::pair());
  m_materialLookupTable.upload();
}

void PrydenScene::updateSceneBoundingBox() {
  // Takes the place of a box when a map is empty, so a scene without objects or without lights
  // still has a box of size 1 around the origin.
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
      // A light that adds nothing to the picture does not widen the box.
      if (light && isActiveLight(*light)) {
        m_lightShapeAabb.merge(light->getShapeBounds());
      }
    }
  } else {
    m_lightShapeAabb = unit;
  }
}

void PrydenScene::updateShadowFlags() {
  // One active light with a cascaded map is enough. The null test comes before isCascaded()
  // because a light may have no shadow map.
  m_hasCascadedShadows = std::any_of(m_lights.begin(), m_lights.end(), [](const auto& entry) {
    return entry.second && isActiveLight(*entry.second) && entry.second->getShadowMap() != nullptr &&
           entry.second->getShadowMap()->isCascaded();
  });
}

void PrydenScene::updateVolumesMetaData() {
  m_hasAnimatedVolumes = false;
  const shared::RenderSettings* renderSettings = getRenderSettings();
  // Volumetrics switched off end the search with false. Missing settings do not: the volumes are
  // then examined all the same.
  if (renderSettings != nullptr && !renderSettings->volumetricsEnabled) {
    return;
  }
  for (const auto& [id, volume] : m_sceneDescription.getVolumes()) {
    if (!volume || !volume->Enabled || !volume->NoiseEnabled) {
      continue;
    }
    // Movement needs both a speed and a direction: speed 2 along (0, 0, 0) stands still. An
    // AnimSpeed other than 0 counts even without movement.
    const bool moves = volume->MovementSpeed != 0.0f && glm::length(volume->MovementVector) > 0.0f;
    if (volume->AnimSpeed != 0.0f || moves) {
      m_hasAnimatedVolumes = true;
      return;
    }
  }
}

bool PrydenScene::isActiveLight(const LightComponent& light) {
  const shared::Light& record = light.getLight();
  // Being enabled is not enough; the light must also give diffuse, specular or volumetric light.
  // Light bounds, the cascade flag, shadow cameras and shadow map updates all rest on this test,
  // so a change here reaches them together.
  return record.enabled &&
         (record.source.diffuseEnabled || record.source.specularEnabled || record.volumetrics.castVolumetricLight);
}

quillo::cg::BoundingBox PrydenScene::getSceneBounds() const {
  // Merges into a copy, so that m_sceneAabb stays free of light shapes; updateCamera() takes the
  // clip planes of axis views from it.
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
  // The pending request wins. The output of the last update comes next and can still answer after
  // onFrameFinished() has dropped the request. The largest 64-bit value means that there is no
  // ticket.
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
      // The pointer is borrowed from m_lights and must not be used once the component is gone.
      components.push_back(light.get());
    }
  }
  return components;
}

std::vector<std::shared_ptr<const shared::VolumeObject>> PrydenScene::getVolumeObjects() const {
  // The ordered map sorts the volumes by id, so the result does not depend on the order in which
  // the description lists them.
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
  // An exposure of 0 or an empty texture entry counts as no image light, even with the switch on.
  return rs != nullptr && rs->imageBasedLightingEnabled && rs->imageBasedLightingExposure > 0.0f &&
         !rs->environmentTexture.empty();
}

bool PrydenScene::isAmbientBlack() const {
  const shared::RenderSettings* rs = getRenderSettings();
  const glm::vec3 ambient = rs != nullptr ? rs->ambientColor : glm::vec3(0.0f);
  // Compares the sum of the channels: 0.003 in each gives 0.009 and counts as black, 0.004 in each
  // gives 0.012 and does not.
  return ambient.r + ambient.g + ambient.b < 0.01f;
}

bool PrydenScene::needsDefaultLight() const {
  const shared::RenderSettings* rs = getRenderSettings();
  const std::int32_t use = rs != nullptr ? rs->useDefaultLight : 2;
  if (use == static_cast<std::int32_t>(shared::DefaultLightUse::Always)) {
    return true;
  }
  // In this mode the default light steps in when all other sources fail: no active light, no image
  // light and a dark ambient colour. One of them is enough to keep it off.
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

void PrydenScene::setMaterialLookupTableUniform(quillo::gl::Shader& shader, const quillo::gl::SamplerState* sampler,
                                                std::int32_t unit) const {
  // Without a table texture the shader's uniform is left as it was.
  if (m_materialLookupTable.getTexture() != nullptr) {
    shader.setTexture2D("uMaterialLookupTable", m_materialLookupTable.getTexture(), unit, sampler);
  }
}

void PrydenScene::updateCamera(quillo::cg::Camera& camera, bool resetHistory) {
  const auto& cameraSettings = m_sceneDescription.getCamera();
  const shared::RenderSettings* rs = getRenderSettings();
  // With either part missing the camera keeps the matrices it had.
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
  // Presets 1 and 2 pick the x axis, 3 and 4 y, 5 and 6 z. The clip range then comes from the
  // scene box instead of the camera settings, so the whole depth of the scene fits.
  if (orthographic && preset >= 1 && preset <= 6) {
    const int axis = (preset - 1) / 2;
    const float lo = m_sceneAabb.min[axis];
    const float hi = m_sceneAabb.max[axis];
    const bool fromMaximum = preset == 2 || preset == 3 || preset == 5;
    // Puts the eye 0.01 in front of the box for a view along that axis. With lo = -2 and hi = 3,
    // preset 5 gives an offset of -3.01 and a far plane of 5.01, so the box spans depths 0.01 to
    // 5.01. Preset 1 starts from the other side with -2.01.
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
  // A height of 0 makes the ratio infinite or NaN, which would spread into the offsets and the
  // projection. The viewport ratio then becomes 1, and the final image's ratio falls back to the
  // viewport's.
  if (!std::isfinite(a1) || a1 <= 0.0) {
    a1 = 1.0;
  }
  double a2 = static_cast<double>(viewport.finalWidth) / viewport.finalHeight;
  if (!std::isfinite(a2) || a2 <= 0.0) {
    a2 = a1;
  }
  glm::dvec2 filmOffset = cs.filmOffset;
  // Scales the offset by the ratio of the two aspects, in x when the viewport is wider than the
  // final image and in y otherwise. With a1 = 2 and a2 = 1 an x offset of 0.1 becomes 0.05; equal
  // ratios change nothing.
  if (a1 > a2) {
    filmOffset.x = filmOffset.x * a2 / a1;
  } else {
    filmOffset.y = filmOffset.y / (a2 / a1);
  }
  // Restates the offset as a share of the overscanned size: 0.1 of 1000 pixels is 0.08 of 1250.
  const glm::dvec2 shift(filmOffset.x * width / ow, filmOffset.y * height / oh);

  double finalWidth = viewport.finalWidth;
  double finalHeight = viewport.finalHeight;
  if (orthographic) {
    // A zoom of 0 would divide by zero and counts as 1. A larger zoom shows less: orthoScale 0.01
    // with zoom 2 gives 0.005 units per pixel, so 1000 pixels span 5 units.
    const double zoom = cs.zoom != 0.0f ? cs.zoom : 1.0;
    const double scale = viewport.orthoScale / zoom;
    quillo::cg::fitAspectRatio(width * scale, height * scale, finalWidth, finalHeight);
    camera.setOrthographic(static_cast<float>(ow * scale), static_cast<float>(oh * scale),
                           static_cast<float>(finalWidth), static_cast<float>(finalHeight), nearPlane, farPlane, shift,
                           filmOffset);
  } else {
    quillo::cg::fitAspectRatio(width, height, finalWidth, finalHeight);
    // Heights are scaled through the tangent, because the visible height grows with tan(fov / 2)
    // and not with the angle. For a 90 degree camera and a height of 1000, an overscanned height
    // of 1250 gives 2 * atan(1.25), about 102.7 degrees.
    const double halfTan = std::tan(cs.verticalFov * 0.5);
    const double safeHeight = height > 0.0 ? height : 1.0;
    double fittedHeight = finalHeight;
    if (!std::isfinite(fittedHeight) || fittedHeight <= 0.0) {
      // Makes the quotient below 1, so an unusable fitted height leaves the camera's own field of
      // view.
      fittedHeight = safeHeight;
    }
    const auto fov = static_cast<float>(2.0 * std::atan(halfTan * fittedHeight / safeHeight));
    // fovScale divides the aspect when the final image is no wider than the viewport: 1.5 with a
    // fovScale of 2 gives 0.75. For a wider final image it is left out.
    const auto aspect = static_cast<float>(a2 / (a2 <= a1 ? viewport.fovScale : 1.0));
    const auto overscanFov = static_cast<float>(2.0 * std::atan(halfTan * oh / safeHeight));
    const auto overscanAspect = static_cast<float>(ow / oh);
    camera.setPerspective(overscanFov, overscanAspect, nearPlane, farPlane, shift, fov, aspect, filmOffset);
    camera.updateProjection();
  }
  camera.updateViewMatrix(view);
  camera.setVolumetricsFarClip(cs.volumetricsFarClip);
  camera.setId(cs.id);
  // Makes the matrices just set the previous ones too, so that a jump to a new view does not read
  // as motion. It has to come after the projection and view updates.
  if (resetHistory) {
    camera.storePreviousMatrices();
  }
}

void PrydenScene::updateShadowCameras(const quillo::cg::Camera& camera) {
  for (const auto& [id, light] : m_lights) {
    // Lights without a light model are passed over, as the model is what places the shadow camera.
    if (light && isActiveLight(*light) && light->getLightModel() != nullptr) {
      light->getLightModel()->updateShadowCamera(*light, *this, camera);
    }
  }
}

void PrydenScene::onFrameFinished() {
  m_changed = false;
  if (m_outputDescription) {
    // Logged before the reset, which lets go of the request these values are read from. Afterwards
    // hasActiveOutputRequest() is false until another request is set.
    LOG(DEBUG) << "Clearing outputDescription for [ " << m_outputDescription->sceneName << " : "
               << m_outputDescription->sceneId << " ] : " << m_outputDescription->ticket;
    m_outputDescription.reset();
  }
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
    // A geometry change marks a shadow map of either kind. A cascaded one is also marked when just
    // the camera or the media changed, since the early return above has ruled out a call without a
    // cause.
    if (shadowMap != nullptr && (geometryChanged || shadowMap->isCascaded())) {
      shadowMap->setNeedsUpdate(true);
    }
    // Extinction maps react to media changes alone, so moving the camera does not redraw them.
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
  // Shrinks an image that exceeds the window in either direction and keeps its shape. The result
  // holds two opposite corners: 200 by 100 in a 100 by 100 window gives (0, 25, 100, 75). The
  // tests for zero guard the two divisions.
  if ((w < iw || h < ih) && ih > 0.0f && h > 0.0f) {
    const float ratio = iw / ih;
    if (ratio > w / h) {
      rect = glm::vec4(0.0f, cy - cx / ratio, w, cy + cx / ratio);
    } else {
      rect = glm::vec4(cx - cy * ratio, 0.0f, cx + cy * ratio, h);
    }
  } else {
    // An image that fits is centred at its own size and not enlarged: 40 by 20 in a 100 by 100
    // window gives (30, 40, 70, 60).
    rect = glm::vec4(cx - iw * 0.5f, cy - ih * 0.5f, cx + iw * 0.5f, cy + ih * 0.5f);
  }
  if (mirror) {
    // Exchanging the x edges mirrors the picture left to right, so x may be larger than z in the
    // result.
    std::swap(rect.x, rect.z);
  }
  return rect;
}

std::int64_t PrydenScene::videoMemoryKb() { return quillo::gl::Info::getVideoMemoryKb(); }

void updateSceneContentMetaData(SceneContentMetaData& metaData, const PrydenScene* scene) {
  if (scene == nullptr) {
    return;
  }
  // Takes over the scene id, which the refresh functions below compare before they change
  // anything. A full refill also sets the three selections back to 0.
  metaData.sceneId = scene->getId();
  metaData.lightNames.clear();
  metaData.selectedLight = 0;
  for (const auto& [id, light] : scene->getLights()) {
    // A null entry still adds an empty name, so that a position in the list matches the position
    // in the map.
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
  // Lists that belong to another scene are left alone; updateSceneContentMetaData() has to take
  // the new scene over first.
  if (scene == nullptr || metaData.sceneId != scene->getId()) {
    return;
  }
  metaData.lightNames.clear();
  for (const auto& [id, light] : scene->getLights()) {
    metaData.lightNames.push_back(light ? light->getName() : std::string());
  }
  // Keeps the position and not the light itself: when an earlier entry goes, the same index names
  // the one that followed.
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
  // The limit comes from the map, which has as many entries as the name list because null objects
  // were given a name as well.
  metaData.selectedMesh = clampSelection(metaData.selectedMesh, scene->getPolygonObjects());
}

}  // namespace pryden
