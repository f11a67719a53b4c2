/*
 * Gives a point light its shadow camera and volumetric box, passes its lighting draw to the shared
 * point-based path and draws its extinction range for debugging.
 */
#include "renderer/lights/PointLight.h"

#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/BoundingBox.h"
#include "gl/Helper.h"
#include "gl/Shader.h"
#include "renderer/lights/ILightComponent.h"

namespace pryden {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
// Shadow type 7 filters across the cube-face edges and reads a little past each face.
constexpr std::int32_t kWideFieldShadowType = 7;

}  // namespace

void PointLight::updateShadowCamera(ILightComponent& component, ILightScene& scene, const quillo::cg::Camera&) {
  // Widening the face from 90 to 91 degrees moves its edge from tan 45 = 1 to tan 45.5, about
  // 1.018, so each side gains a margin of nearly 2 percent for the filter to read.
  const float degrees = component.getLight().shadow.type == kWideFieldShadowType ? 91.0f : 90.0f;
  placeShadowCamera(component, scene, degrees * kRadiansPerDegree);
  const float r = component.getLight().volumetrics.extinctionShadowRange;
  component.setVolumetricProjectionMatrix(glm::ortho(-r, r, -r, r, -r, r));
}

void PointLight::renderLighting(const LightingArguments& arguments, ILightComponent& component) {
  renderPointBased(arguments, component);
}

void PointLight::renderDebugShapes(ILightComponent& component, quillo::gl::Shader& debugShader) {
  if (!isDebugDrawEnabled()) {
    return;
  }
  const shared::Light& light = component.getLight();
  if (light.volumetrics.extinctionEnabled) {
    const float r = light.volumetrics.extinctionShadowRange;
    quillo::gl::Helper::drawBox(quillo::cg::BoundingBox(glm::vec3(-r), glm::vec3(r)), component.getWorldMatrix());
    debugShader.setUniform("uModelMatrix", component.getWorldMatrix());
    std::vector<glm::vec3> lines;
    // The bits of i pick the corner's signs: bit 2 for x, bit 1 for y, bit 0 for z. So i = 5 gives
    // (r, -r, r), paired with the centre as one line.
    for (int i = 0; i < 8; ++i) {
      lines.emplace_back(0.0f);
      lines.emplace_back((i & 4) != 0 ? r : -r, (i & 2) != 0 ? r : -r, (i & 1) != 0 ? r : -r);
    }
    quillo::gl::Helper::drawLines(lines);
    // The identity is put back so that the light's world matrix does not move shapes drawn later.
    debugShader.setUniform("uModelMatrix", glm::mat4(1.0f));
  }
  renderSharedDebugShapes(component, debugShader);
}

}  // namespace pryden
