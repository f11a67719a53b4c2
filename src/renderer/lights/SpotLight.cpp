/*
 * Specialises the point-based light for a cone: the outer angle shapes both the shadow camera and
 * the debug drawing. Lighting takes one of two paths, drawn by the shadow map itself or by the
 * shared point-based code, and one predicate decides this for drawing and for the draw key alike.
 */
#include "renderer/lights/SpotLight.h"

#include "gl/Helper.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/IShadowmap.h"

namespace pryden {

void SpotLight::updateShadowCamera(ILightComponent& component, ILightScene& scene, const quillo::cg::Camera&) {
  placeShadowCamera(component, scene, component.getLight().spot.outerAngle);
}

namespace {

// The null test must stay ahead of the lighting-mode call, since a light may hold no map.
bool isLitByItsMap(const LightingArguments& arguments, const ILightComponent& component) {
  const IShadowmap* map = component.getShadowMap();
  return component.getLight().shadow.type != shared::Light::shadowNone && map != nullptr &&
         arguments.shaderOverride == nullptr && map->getLightingMode() == 1;
}

}  // namespace

void SpotLight::renderLighting(const LightingArguments& arguments, ILightComponent& component) {
  if (isLitByItsMap(arguments, component)) {
    component.getShadowMap()->renderLighting(arguments, component);
    return;
  }
  renderPointBased(arguments, component);
}

std::optional<LightDrawKey> SpotLight::getDrawKey(const LightingArguments& arguments, const ILightComponent& component) {
  // Has to be the same test as in renderLighting; otherwise a light its map draws could be given a
  // key for the point-based path.
  if (isLitByItsMap(arguments, component)) {
    return std::nullopt;
  }
  return PointBasedLight::getDrawKey(arguments, component);
}

void SpotLight::renderDebugShapes(ILightComponent& component, quillo::gl::Shader& debugShader) {
  if (!isDebugDrawEnabled()) {
    return;
  }
  const shared::Light& light = component.getLight();
  quillo::gl::Helper::drawSpotCone(component.getWorldMatrix(), light.spot.outerAngle, light.source.falloff.y, 32, 8);
  renderSharedDebugShapes(component, debugShader);
}

}  // namespace pryden
