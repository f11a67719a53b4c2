/*
 * Keeps a light's model, shadow map and extinction map in step with its record. Construction and
 * each changed record follow the same path: store the record, set the model and transform, then
 * let the factories build maps from this component, and finally refresh the shadow sampler index.
 * The order matters because the factories receive nothing but the component itself. Maps that
 * still fit the new record are kept, and some changes only mark them for another rendering.
 */
#include "renderer/scene/LightComponent.h"

#include <glm/geometric.hpp>

#include "logging/Log.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/DirectionalLight.h"
#include "renderer/lights/ExtinctionmapFactory.h"
#include "renderer/lights/PointLight.h"
#include "renderer/lights/ShadowFilterTable.h"
#include "renderer/lights/ShadowmapFactory.h"
#include "renderer/lights/SpotLight.h"
#include "renderer/targets/IRenderToTextureMemoryManager.h"

namespace pryden {

namespace {

using shared::Light;

// Null for a type without a model; updateLightModel then leaves the current model in place.
std::unique_ptr<LightModel> makeLightModel(std::int32_t type) {
  switch (type) {
    case Light::typePoint:
      return std::make_unique<PointLight>();
    case Light::typeSpot:
      return std::make_unique<SpotLight>();
    case Light::typeDirectional:
      return std::make_unique<DirectionalLight>();
    case Light::typeArea:
      return std::make_unique<AreaLight>();
    default:
      return nullptr;
  }
}

}  // namespace

LightComponent::LightComponent(const Light& light)
    : quillo::cg::Transformable("Light" + std::to_string(light.id.value)), m_light(light) {
  setId(light.id);
  setTransform(light.viewMatrix);
  updateLightModel(m_light);
  if (ShadowmapFactory::needsShadowmap(m_light)) {
    createShadowMap();
    logUnbuiltShadowFilter(m_light);
  }
  if (m_light.enabled && m_light.volumetrics.extinctionEnabled) {
    createExtinctionMap();
  }
  updateShadowSamplerIndex();
}

// The maps go while the rest of the component, such as the shadow camera and the light model, is
// still alive.
LightComponent::~LightComponent() {
  m_extinctionMap.reset();
  m_shadowMap.reset();
}

void LightComponent::update(const Light& light) {
  if (light == m_light) {
    return;
  }
  // A full copy, because the tests below compare the old record with the new one after m_light has
  // been overwritten.
  const Light old = m_light;
  m_light = light;
  updateLightModel(m_light);
  setTransform(m_light.viewMatrix);

  if (ShadowmapFactory::needsShadowmap(m_light)) {
    // Logs only when the light starts to need a shadow map or its shadow type or soft mode
    // changes, so that other edits, such as a move, don't repeat the message.
    if (!ShadowmapFactory::needsShadowmap(old) || old.shadow.type != m_light.shadow.type ||
        old.shadow.softShadowMode != m_light.shadow.softShadowMode) {
      logUnbuiltShadowFilter(m_light);
    }
    // A missing map also leads here, so a light whose factory call gave no map tries again with
    // its next changed record.
    if (!m_shadowMap || ShadowmapFactory::needsReplacement(old, old.shadow.shadowMap.sizeOverride, m_light,
                                                           m_light.shadow.shadowMap.sizeOverride)) {
      createShadowMap();
    }
  } else {
    m_shadowMap.reset();
  }

  const auto& volumetrics = m_light.volumetrics;
  if (volumetrics.extinctionEnabled) {
    // Without a map this is false whatever the records say, so switching extinction on builds one.
    const bool keepsMap = m_extinctionMap && old.type == m_light.type &&
                          old.volumetrics.resolution == volumetrics.resolution &&
                          old.volumetrics.resolutionScale == volumetrics.resolutionScale;
    if (!keepsMap) {
      createExtinctionMap();
    } else if (old.volumetrics.extinctionShadowRange != volumetrics.extinctionShadowRange) {
      // The kept map must be built again over the new range.
      m_shadowCamera.setVolumetricsFarClip(volumetrics.extinctionShadowRange);
      m_extinctionMap->setNeedsUpdate(true);
    }
  } else {
    m_extinctionMap.reset();
  }
  updateShadowSamplerIndex();
}

// A missing model counts as typeNone, so a record of that type returns here without a warning and
// the light stays without a model.
void LightComponent::updateLightModel(const Light& light) {
  const std::int32_t current = m_lightModel ? m_lightModel->getLightType() : Light::typeNone;
  if (current == light.type) {
    return;
  }
  auto model = makeLightModel(light.type);
  if (!model) {
    LOG(WARNING) << "Unknown light-model type requested";
    return;
  }
  m_lightModel = std::move(model);
}

void LightComponent::createShadowMap() {
  // Releases the old map before the factory runs; assigning directly would keep both maps alive
  // while the new one is built.
  m_shadowMap.reset();
  m_shadowMap = ShadowmapFactory::create(*this);
}

void LightComponent::createExtinctionMap() {
  // The far clip is set before the factory gets the component, so a new map starts with the
  // record's current range.
  m_shadowCamera.setVolumetricsFarClip(m_light.volumetrics.extinctionShadowRange);
  m_extinctionMap.reset();
  m_extinctionMap = ExtinctionmapFactory::create(*this);
}

void LightComponent::updateShadowSamplerIndex() {
  // Depends on the effective size, override included, so it has to follow every stored record.
  m_shadowSamplerIndex = IRenderToTextureMemoryManager::getSamplerIndex(getShadowMapSize());
}

std::unique_ptr<LightComponent> LightComponent::createDefaultLight() {
  Light light(quillo::data::Identifier{0});
  light.type = Light::typeDirectional;
  light.name = "Default Pointlight";
  light.source.color = glm::vec3(1.0f);
  light.source.intensity = 1.0f;
  light.source.diffuseEnabled = true;
  light.source.specularEnabled = true;
  light.source.falloffType = 0;
  light.source.falloff = glm::vec2(0.0f);
  light.source.clipNearEnabled = false;
  light.source.clipFarEnabled = false;
  light.shadow.type = Light::shadowNone;
  light.shadow.absoluteBias = 0.0001f;
  light.shadow.slopeBias = 0.0001f;
  return std::make_unique<LightComponent>(light);
}

glm::vec3 LightComponent::getDirection() const {
  // The light looks along its local -z axis. The w of 0 leaves the translation out and normalizing
  // removes scale: an identity transform gives (0, 0, -1) wherever the light stands.
  return glm::normalize(glm::vec3(getTransform() * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f)));
}

glm::vec3 LightComponent::getRightVector() const {
  return glm::normalize(glm::vec3(getTransform() * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f)));
}

glm::vec3 LightComponent::getUpVector() const {
  return glm::normalize(glm::vec3(getTransform() * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)));
}

quillo::cg::BoundingBox LightComponent::getShapeBounds() const {
  return quillo::cg::BoundingBox::fromSphere(getPosition(), 5.0f);
}

std::int32_t LightComponent::getShadowMapSize() const {
  const auto& size = m_light.shadow.shadowMap;
  // An override of 512 with a record size of 2048 gives 512; an override of 0 or below gives 2048.
  return size.sizeOverride > 0 ? size.sizeOverride : size.sizePx;
}

std::int32_t LightComponent::getShadowBufferSlot() const {
  return m_shadowMap ? m_shadowMap->getBufferSlot() : 0;
}

void LightComponent::setVisible(bool isVisible) {
  // Only the step from hidden to visible marks the maps; repeated calls with true cost no extra
  // rendering.
  if (isVisible && !m_isVisible) {
    if (m_shadowMap) {
      m_shadowMap->setNeedsUpdate(true);
    }
    if (m_extinctionMap) {
      m_extinctionMap->setNeedsUpdate(true);
    }
  }
  m_isVisible = isVisible;
}

}  // namespace pryden
