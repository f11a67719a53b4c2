#include "renderer/lights/PointBasedLight.h"

#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/lights/IDirectLightPass.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/ILightScene.h"
#include "renderer/lights/ILightShaderLibrary.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/LightReach.h"
#include "renderer/lights/detail/ScissorScope.h"
#include "renderer/lights/detail/ViewportScope.h"

namespace pryden {

void PointBasedLight::renderScreenQuad(IDirectLightPass& pass, quillo::gl::Shader* shader) {
  if (shader == nullptr) {
    return;
  }
  shader->setUniform("uModelMatrix", glm::mat4(1.0f));
  pass.renderFullscreenQuad();
}

std::array<glm::mat4, 6> PointBasedLight::cubeFaceViewMatrices(const glm::vec3& p) {
  return {
      glm::lookAt(p, p + glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)), glm::lookAt(p, p - glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)),
      glm::lookAt(p, p + glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)),  glm::lookAt(p, p - glm::vec3(0, 1, 0), glm::vec3(0, 0, -1)),
      glm::lookAt(p, p + glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)), glm::lookAt(p, p - glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)),
  };
}

void PointBasedLight::placeShadowCamera(ILightComponent& component, ILightScene& scene, float verticalFov) {
  const float farPlane = shadowFarPlane(component, scene);
  quillo::cg::Camera& camera = component.getShadowCamera();
  camera.applyPerspective(verticalFov, 1.0f, component.getShadowNear(), farPlane);
  camera.updateViewMatrix(glm::inverse(component.getWorldMatrix()));
  component.setShadowFar(farPlane);
}

std::optional<PixelRect> PointBasedLight::lightingBounds(const LightingArguments& arguments,
                                                        const ILightComponent& component) {
  // A replacing shader may draw more than the light's own radiance: it keeps the whole target.
  if (arguments.shaderOverride != nullptr) {
    return std::nullopt;
  }
  const std::optional<float> reach = lightReach(component.getLight());
  if (!reach) {
    return std::nullopt;
  }
  if (*reach <= 0.0f) {
    return PixelRect{};
  }
  return sphereScreenBounds(arguments.viewCamera, glm::vec3(component.getWorldMatrix()[3]), *reach,
                            arguments.pass.getLightTargetSize());
}

void PointBasedLight::renderPointBased(const LightingArguments& arguments, ILightComponent& component) {
  const shared::Light& light = component.getLight();
  // Pixels beyond the light's reach get nothing from it: draw only where it can arrive.
  const std::optional<PixelRect> bounds = lightingBounds(arguments, component);
  if (bounds && bounds->isEmpty()) {
    return;
  }
  const detail::ScissorScope scissor(bounds);
  IShadowmap* map = component.getShadowMap();
  const std::string variant = chooseLightingVariant(light.type, light.shadow.type, map);
  quillo::gl::Shader* shader = arguments.shaderOverride;
  if (shader == nullptr) {
    // Area lights have programs of their own: the point light shader's hold no area-light code.
    shader = light.type == shared::Light::typeArea ? arguments.shaders.getAreaLightShaderVariant(variant)
                                                   : arguments.shaders.getLightShaderVariant(variant);
  }
  if (variant == "NoShadows") {
    renderWithoutShadows(arguments, component, shader);
  } else {
    renderWithShadows(arguments, component, shader);
  }
}

void PointBasedLight::renderWithoutShadows(const LightingArguments& arguments, ILightComponent& component,
                                           quillo::gl::Shader* shader) {
  if (shader == nullptr) {
    return;
  }
  quillo::gl::DebugGroup group("PointBasedLight");
  const detail::ViewportScope viewport(arguments.pass.getLightTargetSize());
  beginLightingDraw(arguments, component, *shader);
  renderScreenQuad(arguments.pass, shader);
  endLightingDraw(arguments);
}

void PointBasedLight::renderWithShadows(const LightingArguments& arguments, ILightComponent& component,
                                        quillo::gl::Shader* shader) {
  if (shader == nullptr) {
    return;
  }
  quillo::gl::DebugGroup group("PointBasedLight::withShadows");
  const detail::ViewportScope viewport(arguments.pass.getLightTargetSize());
  beginLightingDraw(arguments, component, *shader);

  IShadowmap* map = component.getShadowMap();
  const bool isLinear = component.isShadowFilterLinear();
  const quillo::gl::Texture* texture = map != nullptr ? map->getTexture() : nullptr;
  if (texture != nullptr) {
    shader->setTexture("uShadowMap", texture->getTextureId(), GL_TEXTURE_2D_ARRAY, kShadowUnit,
                       arguments.pass.getPointShadowSampler(isLinear));
    shader->setTexture("uShadowMapDepth", texture->getTextureId(), GL_TEXTURE_2D_ARRAY, kShadowUnit + 1,
                       arguments.pass.getPointShadowDepthSampler(isLinear));
  }
  if (component.getLight().type != shared::Light::typeSpot && (map == nullptr || map->isDualParaboloid() == 0)) {
    const std::array<glm::mat4, 6> views = cubeFaceViewMatrices(glm::vec3(component.getWorldMatrix()[3]));
    const glm::mat4 projection = component.getShadowCamera().getProjectionMatrix();
    for (int face = 0; face < 6; ++face) {
      shader->setUniform("lightViewMat[" + std::to_string(face) + "]", views[static_cast<std::size_t>(face)]);
      shader->setUniform("lightProjMat[" + std::to_string(face) + "]", projection);
    }
  }
  if (shader->validate()) {
    renderScreenQuad(arguments.pass, shader);
  }
  endLightingDraw(arguments);
}

}  // namespace pryden
