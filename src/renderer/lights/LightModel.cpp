/*
 * Chooses the shader variant for a light and brackets its lighting draw with the state that draw
 * needs. A draw runs from beginLightingDraw, which sets blending, shader, uniforms, buffers and
 * light records, to endLightingDraw, which undoes the blending and the shadow texture units. The
 * version for one light forwards to the one for several, so both set up the same state. The far
 * plane of the shadow cameras and the shared debug shapes are also worked out here.
 */
#include "renderer/lights/LightModel.h"

#include <cmath>
#include <vector>

#include "base/cg/BoundingBox.h"
#include "gl/Shader.h"
#include "renderer/common/LightShaderLibrary.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/IDirectLightPass.h"
#include "renderer/lights/DualParaboloidShadowmap.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/ILightScene.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/ShadowFilterTable.h"
#include "renderer/targets/ShadowMemoryManager.h"

namespace pryden {

LightModel::~LightModel() = default;

bool LightModel::toggleDebugDraw() {
  m_isDebugDrawEnabled = !m_isDebugDrawEnabled;
  return m_isDebugDrawEnabled;
}

std::string LightModel::chooseLightingVariant(std::int32_t lightType, std::int32_t shadowType, const IShadowmap* map) {
  // A light that asks for shadows but has no map counts as unshadowed, so it is still drawn, with
  // "NoShadows".
  const bool isShadowed = shadowType != shared::Light::shadowNone && map != nullptr;
  switch (lightType) {
    case shared::Light::typePoint:
    case shared::Light::typeArea:
      if (!isShadowed) {
        return "NoShadows";
      }
      return map->isDualParaboloid() != 0 ? "DualParaboloidShadows" : "VirtualCubeShadows";
    case shared::Light::typeSpot:
      return isShadowed ? "PlanarShadows" : "NoShadows";
    case shared::Light::typeDirectional:
      return isShadowed ? "Cascades" : "NoShadows";
    default:
      // An empty name passes through lightingVariantOf unchanged, because it matches none of the
      // variants that can take a suffix.
      return {};
  }
}

std::string LightModel::lightingVariantOf(const shared::Light& light, const IShadowmap* map) {
  std::string variant = chooseLightingVariant(light.type, light.shadow.type, map);
  const bool hasDepthView = variant == "PlanarShadows" || variant == "DualParaboloidShadows" || variant == "Cascades";
  const ShadowFilter filter = shadowFilterFor(light.shadow.type, light.shadow.softShadowMode);
  // All conditions must hold: a map with a depth view, a contact-hardening filter that is not the
  // hard kind, and a light with a size. A spot light meeting them gets "PlanarShadows" plus the
  // suffix; with size 0 it keeps plain "PlanarShadows". "VirtualCubeShadows" never gets the
  // suffix.
  if (hasDepthView && filter.isContactHardening && filter.kind != ShadowFilterKind::Hard &&
      shadowLightSize(light) > 0.0f) {
    variant += LightShaderLibrary::kBlockerSearchSuffix;
  }
  return variant;
}

void LightModel::bindLightBuffers(ILightScene& scene, const ILightComponent& component, quillo::gl::Shader& shader,
                                  int ltcUnit) {
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, scene.getLightRecordBuffer());
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, scene.getCascadeRecordBuffer());
  AreaLight::bindLtcData(shader, ltcUnit);
  // Without a shadow memory the sampler setup is skipped, while the record buffers and the light
  // index are still set.
  if (const ShadowMemoryManager* pool = ShadowMemoryManager::instance(); pool != nullptr) {
    int unit = kShadowUnit;
    pool->bindShadowSamplers(shader, unit, true);
  }
  shader.setUniform("uLightIndex", static_cast<GLint>(component.getBufferIndex()));
}

void LightModel::resetShadowUnits() {
  if (const ShadowMemoryManager* pool = ShadowMemoryManager::instance(); pool != nullptr) {
    // Must start at the same unit as bindLightBuffers, or other units than the bound ones would be
    // reset.
    int unit = kShadowUnit;
    pool->resetShadowTextureUnits(unit);
  }
}

std::optional<LightDrawKey> LightModel::getDrawKey(const LightingArguments&, const ILightComponent&) {
  return std::nullopt;
}

void LightModel::renderLightingTogether(const LightingArguments& arguments,
                                        std::span<ILightComponent* const> components) {
  for (ILightComponent* component : components) {
    renderLighting(arguments, *component);
  }
}

void LightModel::beginLightingDraw(const LightingArguments& arguments, const ILightComponent& component,
                                   quillo::gl::Shader& shader) {
  // The span needs an array of pointers, so the address of this local pointer serves as an array
  // of one. It has to live only until the call returns.
  const ILightComponent* const one = &component;
  beginLightingDraw(arguments, std::span(&one, 1), shader);
}

void LightModel::beginLightingDraw(const LightingArguments& arguments,
                                   std::span<const ILightComponent* const> components, quillo::gl::Shader& shader) {
  arguments.pass.setupLightBlending();
  shader.use();
  arguments.pass.setLightingUniforms(arguments.scene, shader, arguments.viewCamera);
  // Blending is already on at this point, so endLightingDraw is due even after an empty list.
  if (components.empty()) {
    shader.setUniform("uDrawLightCount", 0);
    return;
  }
  // "uLightIndex" can name just one light, so it gets the first; the others reach the shader
  // through the records bound below.
  bindLightBuffers(arguments.scene, *components.front(), shader, kLtcUnit);
  std::vector<std::int32_t> indices;
  indices.reserve(components.size());
  for (const ILightComponent* component : components) {
    indices.push_back(component->getBufferIndex());
  }
  // The count comes from what the pass reports as bound, not from the length of the list, so a
  // failed binding gives 0 and the shader reads no stale records.
  const std::size_t count = arguments.pass.bindLightRecords(arguments.scene, indices);
  shader.setUniform("uDrawLightCount", static_cast<GLint>(count));
}

void LightModel::endLightingDraw(const LightingArguments& arguments) {
  arguments.pass.endLightBlending();
  resetShadowUnits();
}

float LightModel::shadowFarPlane(const ILightComponent& component, const ILightScene& scene) {
  const shared::Light::Shadow& shadow = component.getLight().shadow;
  const float farPlane =
      shadow.automaticShadowRangeEnabled ? scene.getSceneBounds().getDiagonalLength() : shadow.customShadowRange;
  // An empty scene (an infinite diagonal) or the record's default range of 0 would put the far plane at or before the
  // near one, which no projection can hold.
  const float minimum = component.getShadowNear() + kMinimumShadowDepthRange;
  // With the near plane at 0.5 the minimum is 1.5: a range of 20 stays 20, while a range of 0, an
  // infinite diagonal or a NaN gives 1.5.
  return std::isfinite(farPlane) && farPlane >= minimum ? farPlane : minimum;
}

void LightModel::renderSharedDebugShapes(ILightComponent& component, quillo::gl::Shader& debugShader) {
  if (IShadowmap* map = component.getShadowMap(); map != nullptr) {
    // This function is static and cannot see the debug-draw switch, so the calling model has to
    // test it first.
    map->renderDebug(component, debugShader);
  }
}

}  // namespace pryden
