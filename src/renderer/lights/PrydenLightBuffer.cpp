/*
 * Packs the collected lights into two GPU buffers and skips the work while nothing it compares has
 * changed. The update filters the components, checks hashes and pointers against the last build,
 * then for each light places its cascades, assigns an index and builds its records. The
 * single-light path repeats these steps for one component and overwrites its slot. The light list,
 * the path masks and both buffers share one index, so they must change together. A full update has
 * to come first, since it hands out the indices and creates the storage.
 */
#include "renderer/lights/PrydenLightBuffer.h"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "base/cg/Camera.h"
#include "base/data/Hash.h"
#include "gl/Helper.h"
#include "logging/Log.h"
#include "renderer/lights/CascadedShadowmaps.h"
#include "renderer/lights/ILightBufferScene.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/ShadowFilterTable.h"

namespace pryden {

namespace {

using quillo::data::hashCombine;
using quillo::data::hashCombineBytes;

std::int32_t flag(bool value) { return value ? 1 : 0; }

// Hashes the 16 floats as raw bytes, so even a change from 0.0 to -0.0 counts as a change. That
// costs a rebuild but cannot leave stale records behind.
void hashMatrix(std::uint64_t& hash, const glm::mat4& matrix) { hashCombineBytes(hash, &matrix[0][0], sizeof(glm::mat4)); }

// Null both for a light without a map and for one whose map is not cascaded, so callers need a
// single test. The cheap isCascaded check spares other maps the dynamic_cast.
const CascadedShadowmaps* cascadedMap(const ILightComponent& component) {
  const IShadowmap* map = component.getShadowMap();
  return map != nullptr && map->isCascaded() ? dynamic_cast<const CascadedShadowmaps*>(map) : nullptr;
}

// Places the cascades for the view while the map is marked for update (the map checks the mark).
void updateCascades(ILightBufferScene& scene, ILightComponent& component, const quillo::cg::Camera& camera) {
  IShadowmap* map = component.getShadowMap();
  if (map != nullptr && map->isCascaded()) {
    if (auto* cascaded = dynamic_cast<CascadedShadowmaps*>(map)) {
      cascaded->updateCascades(scene, component, camera);
    }
  }
}

// Fingerprint of the state the records are built from; the light's own settings enter through
// their stored hash. A new record field taken from the component must be added here unless
// something hashed already changes with it, or a change to it alone would not cause a rebuild.
std::uint64_t hashLights(const std::vector<ILightComponent*>& lights, const quillo::cg::Camera& camera) {
  std::uint64_t hash = 0;
  bool hasCascades = false;
  for (const ILightComponent* component : lights) {
    const IShadowmap* map = component->getShadowMap();
    hashCombine(hash, component->getLight().hash);
    hashMatrix(hash, component->getWorldMatrix());
    hashCombine(hash, component->getShadowSamplerIndex());
    // A light without a map hashes slot 0, the same value its record gets.
    hashCombine(hash, std::int32_t{map != nullptr ? map->getBufferSlot() : 0});
    hashCombine(hash, component->getShadowNear());
    hashCombine(hash, component->getShadowFar());
    hashMatrix(hash, component->getVolumetricViewMatrix());
    hashMatrix(hash, component->getVolumetricProjectionMatrix());
    hashCombine(hash, component->getDebugShadowTexels());
    hashCombine(hash, component->isDebuggingCascadeRanges());
    hashCombine(hash, component->isDebuggingShadowInfluence());
    hasCascades = hasCascades || (map != nullptr && map->isCascaded());
  }
  // Only cascades follow the view; other records do not depend on it.
  if (hasCascades) {
    // Cascades are fitted to the view, so a camera move has to rebuild their splits and
    // projections. Leaving the camera out otherwise lets the view move over a static scene without
    // any upload.
    hashMatrix(hash, camera.getViewMatrix());
    hashMatrix(hash, camera.getProjectionMatrix());
  }
  return hash;
}

// A failed upload is only logged; the caller goes on and is not told. The byte range must lie
// within the buffer's fixed storage.
void uploadRecords(GLuint buffer, std::uint64_t offset, std::uint64_t size, const void* data, const char* message) {
  glNamedBufferSubData(buffer, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
  if (quillo::gl::Helper::hasError()) {
    LOG(DEBUG) << "[PrydenLightBuffer] " << quillo::gl::Helper::getErrorString(message);
  }
}

}  // namespace

// The light model test belongs here because a component without one cannot be drawn, while the
// source test lets a light with only volumetric output through.
bool PrydenLightBuffer::isCollected(const ILightComponent& component) {
  const shared::Light& light = component.getLight();
  const bool hasLight =
      light.source.diffuseEnabled || light.source.specularEnabled || light.volumetrics.castVolumetricLight;
  return light.enabled && component.isVisible() && hasLight && component.getLightModel() != nullptr;
}

// A point light with a shadow type set, no paraboloid map and sampler index 2 gives bit 2 for the
// virtual cube and bit 8 + 2 for the slot: 4 + 1024 = 1028. The paraboloid test comes first
// because such a map replaces the six faces.
std::uint32_t PrydenLightBuffer::shadingPathsOf(const GpuLightData& record) {
  constexpr std::int32_t kPoint = 0;
  constexpr std::int32_t kArea = 3;
  std::uint32_t paths = 0;
  if (record.type == kArea) {
    paths |= kAreaLightPath;
  }
  if (record.isDualParaboloid != 0) {
    paths |= kParaboloidShadowPath;
  } else if (record.type == kPoint || record.type == kArea) {
    paths |= kVirtualCubeShadowPath;
  }
  if (record.shadowType != 0) {
    // The sign is tested before the cast, since -1 would turn into a huge unsigned number. An
    // index outside 0 to 6 counts as slot 0, matching what the shaders read, so the slot's path is
    // not dropped from a shader that needs it.
    const bool isInRange = record.shadowSamplerIndex >= 0 &&
                           static_cast<std::uint32_t>(record.shadowSamplerIndex) < kShadowSlotCount;
    const std::uint32_t slot = isInRange ? static_cast<std::uint32_t>(record.shadowSamplerIndex) : 0u;
    paths |= 1u << (kFirstShadowSlotBit + slot);
  }
  return paths;
}

// Joins the masks of the current records with OR. Before the first build nothing is known about
// the lights, so every path is reported; a build that collected no light gives 0.
std::uint32_t PrydenLightBuffer::getShadingPaths() const {
  if (!m_isBuilt) {
    return kAllShadingPaths;
  }
  std::uint32_t paths = 0;
  for (const std::uint32_t recordPaths : m_recordPaths) {
    paths |= recordPaths;
  }
  return paths;
}

// Starts from a value-initialised record, so the fields that belong to another kind of light (spot
// angles, area size, shadow filter, cascade splits) keep their initial values instead of holding
// garbage. It reads the map's current cascade split, so the cascades have to be placed before the
// call.
GpuLightData PrydenLightBuffer::buildLightRecord(const ILightComponent& component) {
  const shared::Light& light = component.getLight();
  const glm::mat4& world = component.getWorldMatrix();
  const IShadowmap* map = component.getShadowMap();
  const CascadedShadowmaps* cascaded = cascadedMap(component);

  GpuLightData record{};
  // The 64-bit id is split into two 32-bit halves: 0x0000000500000007 becomes high 5 and low 7.
  record.idHigh = static_cast<std::uint32_t>(light.id.value >> 32);
  record.idLow = static_cast<std::uint32_t>(light.id.value);
  record.diffuseEnabled = flag(light.source.diffuseEnabled);
  record.specularEnabled = flag(light.source.specularEnabled);
  record.type = light.type;
  record.position = glm::vec3(world[3]);
  // The scale is the length of each basis column, which ignores rotation. A mirrored axis
  // therefore still gives a positive value.
  record.scale = glm::vec3(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                           glm::length(glm::vec3(world[2])));
  record.direction = component.getDirection();
  record.up = component.getUpVector();
  record.right = component.getRightVector();
  record.inverseWorld = glm::inverse(world);
  record.intensity = light.source.intensity;
  record.color = light.source.color;
  record.oneSided = flag(light.source.oneSided);
  // Carried for the record's layout only: no shader reads it (see data/Include/lighting.glsl).
  record.photometricModeEnabled = flag(light.source.photometricModeEnabled);
  record.customAttenuation = light.source.customAttenuation;
  record.attenuationMultiplier = light.source.attenuationMultiplier;
  record.falloffType = light.source.falloffType;
  record.falloff = light.source.falloff;
  record.clipNearEnabled = flag(light.source.clipNearEnabled);
  record.clipNearRange = light.source.clipNearRange;
  record.clipFarEnabled = flag(light.source.clipFarEnabled);
  record.clipFarRange = light.source.clipFarRange;
  record.isSpot = flag(light.type == shared::Light::typeSpot);
  if (light.type == shared::Light::typeSpot) {
    // The stored angles are full cone angles in radians, so they are halved to measure from the
    // axis: a 60 degree outer cone stores cos 30, about 0.866. A wider cone has the smaller
    // cosine.
    record.cosHalfInnerAngle = std::cos(light.spot.innerAngle / 2.0f);
    record.cosHalfOuterAngle = std::cos(light.spot.outerAngle / 2.0f);
  }
  if (light.type == shared::Light::typeArea) {
    record.areaSize = light.area.size;
    record.areaShape = light.area.shape;
  }
  record.shadowSamplerIndex = component.getShadowSamplerIndex();
  record.shadowBufferSlot = map != nullptr ? map->getBufferSlot() : 0;
  record.shadowNear = component.getShadowNear();
  record.shadowFar = component.getShadowFar();
  record.shadowType = light.shadow.type;
  record.isDualParaboloid = map != nullptr ? map->isDualParaboloid() : 0;
  record.absoluteBias = light.shadow.absoluteBias;
  record.slopeBias = light.shadow.slopeBias;
  record.sampleRadius = light.shadow.sampleRadius;
  record.sizeReference = light.shadow.shadowMap.sizeReference;
  // The filter is looked up only for a shadowed light; without shadows both fields keep their
  // initial values.
  if (light.shadow.type != shared::Light::shadowNone) {
    record.shadowFilter = shadowFilterFor(light.shadow.type, light.shadow.softShadowMode).packed();
    record.shadowLightSize = shadowLightSize(light);
  }
  record.shadowColor = light.shadow.color;
  record.cascadeCount = light.shadow.cascades.count;
  if (cascaded != nullptr) {
    // Only the cascades the map holds were placed by the split; the others stay 0.
    for (int i = 0; i < cascaded->getBufferCount() && i < CascadedShadowmaps::kMaxCascades; ++i) {
      // The index is bounded by the map's cascade count and by kMaxCascades, so a map with four
      // cascades fills entries 0 to 3.
      record.cascadeFarSplits[static_cast<std::size_t>(i)] = cascaded->getCascadeSplit().getFarSplitDistance(i);
    }
    record.cascadeSplitMultiple = cascaded->getCascadeSplit().getWorldSizeMultiple();
  }
  record.castVolumetricLight = flag(light.volumetrics.castVolumetricLight);
  record.castObjectShadows = flag(light.volumetrics.castObjectShadows);
  record.applyShadowColor = flag(light.volumetrics.applyShadowColor);
  record.extinctionEnabled = flag(light.volumetrics.extinctionEnabled);
  record.volumetricResolution = glm::vec3(light.volumetrics.resolution);
  record.extinctionShadowRange = light.volumetrics.extinctionShadowRange;
  record.subsurfaceScale = light.subsurface.scale;
  record.shadowTexelDebugMode = component.getDebugShadowTexels();
  record.debugCascadeRanges = flag(component.isDebuggingCascadeRanges());
  record.debugShadowInfluence = flag(component.isDebuggingShadowInfluence());
  return record;
}

// Always returns eight records so that a light's block can be found from its index alone. Without
// cascades all eight are equal and carry the shadow camera's projection. With cascades the view is
// shared, and each held cascade gets its own projection and depth extent; the entries past the
// map's count keep their initial projection.
std::array<GpuCascadeData, PrydenLightBuffer::kCascadesPerLight> PrydenLightBuffer::buildCascadeRecords(
    const ILightComponent& component) {
  const CascadedShadowmaps* cascaded = cascadedMap(component);
  const quillo::cg::Camera& shadowCamera = component.getShadowCamera();
  std::array<GpuCascadeData, kCascadesPerLight> records{};
  for (std::size_t j = 0; j < kCascadesPerLight; ++j) {
    GpuCascadeData& record = records[j];
    record.volumetricView = component.getVolumetricViewMatrix();
    record.volumetricProjection = component.getVolumetricProjectionMatrix();
    record.shadowView = shadowCamera.getViewMatrix();
    if (cascaded == nullptr) {
      record.shadowProjection = shadowCamera.getProjectionMatrix();
    } else if (static_cast<int>(j) < cascaded->getBufferCount()) {
      record.shadowProjection = cascaded->getCascadeSplit().getProjectionMatrix(static_cast<int>(j));
      record.depthExtent = cascaded->getCascadeSplit().getDepthExtent(static_cast<int>(j));
    }
  }
  return records;
}

void PrydenLightBuffer::update(ILightBufferScene& scene, const quillo::cg::Camera& viewCamera,
                               const std::vector<ILightComponent*>& extraLights) {
  // Collection order decides the buffer index. Scene lights come first and extra lights follow, so
  // adding a scene light shifts the extra ones.
  std::vector<ILightComponent*> collected;
  for (ILightComponent* component : scene.getLightComponents()) {
    if (component != nullptr && isCollected(*component)) {
      collected.push_back(component);
    }
  }
  for (ILightComponent* component : extraLights) {
    if (component != nullptr && isCollected(*component)) {
      collected.push_back(component);
    }
  }

  // Object bounds are hashed apart from the lights, so a change in either is enough to rebuild.
  const std::uint64_t stateHash = hashLights(collected, viewCamera);
  const std::uint64_t boundsHash = scene.getObjectBounds().hash();
  // A component the scene replaced by an equal one has no index yet, and the old pointer must not
  // be kept: a changed list always rebuilds.
  if (m_isBuilt && stateHash == m_stateHash && boundsHash == m_boundsHash && collected == m_lights) {
    // Leaving here also skips updateCascades, so an unchanged view keeps the cascades that match
    // the uploaded records.
    return;
  }
  m_stateHash = stateHash;
  m_boundsHash = boundsHash;
  m_isBuilt = true;
  m_lights = std::move(collected);

  std::vector<GpuLightData> lightRecords;
  std::vector<GpuCascadeData> cascadeRecords;
  m_recordPaths.clear();
  lightRecords.reserve(m_lights.size());
  cascadeRecords.reserve(m_lights.size() * kCascadesPerLight);
  for (ILightComponent* component : m_lights) {
    // The cascades are placed first because both record builders below read the split. Building
    // the records earlier would upload the previous view's distances.
    updateCascades(scene, *component, viewCamera);
    component->setBufferIndex(static_cast<std::int32_t>(lightRecords.size()));
    const auto cascades = buildCascadeRecords(*component);
    cascadeRecords.insert(cascadeRecords.end(), cascades.begin(), cascades.end());
    lightRecords.push_back(buildLightRecord(*component));
    m_recordPaths.push_back(shadingPathsOf(lightRecords.back()));
    const shared::Light& light = component->getLight();
    if (light.source.photometricModeEnabled && !m_isPhotometricModeReported) {
      m_isPhotometricModeReported = true;
      LOG(WARNING) << "[PrydenLightBuffer] \"PhotometricModeEnabled\" cannot be honoured and is ignored (first set on "
                   << "light \"" << light.name << "\"): Intensity is the light's radiance scale in every mode";
    }
  }
  // The number of lights may have changed and immutable storage cannot be resized, so a rebuild
  // creates the storage again rather than writing into the old one.
  static_cast<void>(m_lightBuffer.create(lightRecords.size() * sizeof(GpuLightData), lightRecords.data(),
                                         kStorageFlags, "Light records"));
  static_cast<void>(m_cascadeBuffer.create(cascadeRecords.size() * sizeof(GpuCascadeData), cascadeRecords.data(),
                                           kStorageFlags, "Light cascade records"));
}

// Leaves the stored hashes and the light list alone: the next full update still compares against
// the state of the last rebuild.
void PrydenLightBuffer::updateLight(ILightBufferScene& scene, const quillo::cg::Camera* camera,
                                    ILightComponent* component) {
  if (camera == nullptr || component == nullptr) {
    return;
  }
  // Runs before the index check, so a light that is not in the collection may still have its
  // cascades placed even though nothing is uploaded.
  updateCascades(scene, *component, *camera);
  const std::int32_t index = component->getBufferIndex();
  // An index kept from an earlier collection may now belong to another light.
  const bool isAtIndex = index >= 0 && static_cast<std::size_t>(index) < m_lights.size() &&
                         m_lights[static_cast<std::size_t>(index)] == component;
  if (!isAtIndex) {
    LOG(WARNING) << "[PrydenLightBuffer] Tried to update light-data for light with index out of buffer range ... name: "
                 << component->getLight().name << " index: " << index;
    return;
  }
  const GpuLightData record = buildLightRecord(*component);
  // The index was checked against m_lights, and it is valid here too because a rebuild adds one
  // mask per light.
  m_recordPaths[static_cast<std::size_t>(index)] = shadingPathsOf(record);
  uploadRecords(m_lightBuffer.getId(), static_cast<std::uint64_t>(index) * sizeof(GpuLightData), sizeof(record),
                &record, "Cannot update light");
  const auto cascades = buildCascadeRecords(*component);
  // sizeof(cascades) covers all eight records, so the light at index 2 starts at cascade record
  // 16.
  uploadRecords(m_cascadeBuffer.getId(), static_cast<std::uint64_t>(index) * sizeof(cascades), sizeof(cascades),
                cascades.data(), "Cannot update light cascades");
}

}  // namespace pryden
