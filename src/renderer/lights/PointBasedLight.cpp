/*
 * Adds the light of point-like sources to the light target by drawing a full-screen quad,
 * scissored to the pixels those lights can reach. A draw key tells which lights can share one
 * quad; the batch then goes through renderPointBased, which drops lights that reach nothing,
 * unites the rectangles of the rest and takes the shader from the first light left. From there a
 * shadowed or an unshadowed path sets the uniforms between beginLightingDraw and endLightingDraw.
 * The shadow camera has to be placed beforehand, because the cube-face path reads its projection.
 */
#include "renderer/lights/PointBasedLight.h"

#include <algorithm>
#include <string>
#include <vector>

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

// Faces come in the order +X, -X, +Y, -Y, +Z, -Z, and the index becomes the shader's array index.
// The Y faces take an up vector along Z, since one along Y would be parallel to the view direction
// and lookAt would have no valid basis.
std::array<glm::mat4, 6> PointBasedLight::cubeFaceViewMatrices(const glm::vec3& p) {
  return {
      glm::lookAt(p, p + glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)), glm::lookAt(p, p - glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)),
      glm::lookAt(p, p + glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)),  glm::lookAt(p, p - glm::vec3(0, 1, 0), glm::vec3(0, 0, -1)),
      glm::lookAt(p, p + glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)), glm::lookAt(p, p - glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)),
  };
}

// The view is the inverse of the light's world matrix, so that matrix must be invertible. The
// aspect of 1 keeps the frustum square, and the same far plane goes to both the camera and the
// component so that the two agree.
void PointBasedLight::placeShadowCamera(ILightComponent& component, ILightScene& scene, float verticalFov) {
  const float farPlane = shadowFarPlane(component, scene);
  quillo::cg::Camera& camera = component.getShadowCamera();
  camera.applyPerspective(verticalFov, 1.0f, component.getShadowNear(), farPlane);
  camera.updateViewMatrix(glm::inverse(component.getWorldMatrix()));
  component.setShadowFar(farPlane);
}

// Three answers: no value means the whole target, an empty rectangle means the light can be
// skipped, and anything else is the screen rectangle around the sphere of the light's reach.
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

namespace {

// Smallest rectangle holding both, gaps included: {10, 10, 20, 20} and {40, 0, 10, 15} give {10,
// 0, 40, 30}. Empty rectangles must be left out beforehand, as their corner would still stretch
// the result.
PixelRect unite(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::min(a.x, b.x);
  const int y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

std::vector<const ILightComponent*> constView(std::span<ILightComponent* const> components) {
  return {components.begin(), components.end()};
}

}  // namespace

quillo::gl::Shader* PointBasedLight::lightingShader(const LightingArguments& arguments, std::int32_t lightType,
                                                    const std::string& variant) {
  // Area lights have programs of their own: the point light shader's hold no area-light code.
  return lightType == shared::Light::typeArea ? arguments.shaders.getAreaLightShaderVariant(variant)
                                              : arguments.shaders.getLightShaderVariant(variant);
}

// No value means the light cannot share a draw: a shader override is set, its variant is of
// another kind, or no shader exists for it.
std::optional<LightDrawKey> PointBasedLight::getDrawKey(const LightingArguments& arguments,
                                                        const ILightComponent& component) {
  if (arguments.shaderOverride != nullptr) {
    return std::nullopt;
  }
  const shared::Light& light = component.getLight();
  const IShadowmap* map = component.getShadowMap();
  const std::string variant = lightingVariantOf(light, map);
  // Shadowed variants match by prefix, so names with a suffix count too, while the unshadowed one
  // must match exactly.
  const bool isShadowed = variant.starts_with("PlanarShadows") || variant.starts_with("DualParaboloidShadows");
  if (!isShadowed && variant != "NoShadows") {
    return std::nullopt;
  }
  LightDrawKey key;
  key.shader = lightingShader(arguments, light.type, variant);
  if (key.shader == nullptr) {
    return std::nullopt;
  }
  // Unshadowed lights keep the key's default map and filter, so only the shader tells them apart.
  if (isShadowed) {
    key.shadowMap = map->getTexture();
    key.isShadowFilterLinear = component.isShadowFilterLinear();
  }
  return key;
}

// The lights should have equal draw keys, because the first one reached decides shader, shadow map
// and filter for all.
void PointBasedLight::renderLightingTogether(const LightingArguments& arguments,
                                             std::span<ILightComponent* const> components) {
  renderPointBased(arguments, components);
}

void PointBasedLight::renderPointBased(const LightingArguments& arguments, ILightComponent& component) {
  ILightComponent* const one = &component;
  renderPointBased(arguments, std::span(&one, 1));
}

void PointBasedLight::renderPointBased(const LightingArguments& arguments,
                                       std::span<ILightComponent* const> components) {
  // Pixels beyond a light's reach get nothing from it: draw only where one of the lights arrives.
  std::vector<ILightComponent*> reached;
  std::optional<PixelRect> bounds;
  // One light without bounds forces the whole target, whatever rectangles the others have gathered
  // in bounds.
  bool isWholeTarget = false;
  for (ILightComponent* component : components) {
    const std::optional<PixelRect> own = lightingBounds(arguments, *component);
    if (own && own->isEmpty()) {
      continue;
    }
    reached.push_back(component);
    if (!own) {
      isWholeTarget = true;
    } else {
      bounds = bounds ? unite(*bounds, *own) : *own;
    }
  }
  // Leaving here also guarantees that front() below has an element.
  if (reached.empty()) {
    return;
  }
  // Stays in force until the function returns, so it covers the quad drawn by either path.
  const detail::ScissorScope scissor(isWholeTarget ? std::nullopt : bounds);
  const ILightComponent& first = *reached.front();
  const shared::Light& light = first.getLight();
  const std::string variant = lightingVariantOf(light, first.getShadowMap());
  quillo::gl::Shader* shader =
      arguments.shaderOverride != nullptr ? arguments.shaderOverride : lightingShader(arguments, light.type, variant);
  // The variant picks the path even under a shader override, so an override for a shadowed light
  // still receives the shadow uniforms.
  if (variant == "NoShadows") {
    renderWithoutShadows(arguments, reached, shader);
  } else {
    renderWithShadows(arguments, reached, shader);
  }
}

void PointBasedLight::renderWithoutShadows(const LightingArguments& arguments,
                                           std::span<ILightComponent* const> components, quillo::gl::Shader* shader) {
  if (shader == nullptr) {
    return;
  }
  quillo::gl::DebugGroup group("PointBasedLight");
  // The same size that lightingBounds projects into, which keeps scissor and viewport in the same
  // pixels.
  const detail::ViewportScope viewport(arguments.pass.getLightTargetSize());
  beginLightingDraw(arguments, constView(components), *shader);
  renderScreenQuad(arguments.pass, shader);
  endLightingDraw(arguments);
}

void PointBasedLight::renderWithShadows(const LightingArguments& arguments,
                                        std::span<ILightComponent* const> components, quillo::gl::Shader* shader) {
  if (shader == nullptr) {
    return;
  }
  quillo::gl::DebugGroup group("PointBasedLight::withShadows");
  const detail::ViewportScope viewport(arguments.pass.getLightTargetSize());
  beginLightingDraw(arguments, constView(components), *shader);

  // The lights of one draw share the map array (their draw key).
  const ILightComponent& component = *components.front();
  IShadowmap* map = component.getShadowMap();
  const bool isLinear = component.isShadowFilterLinear();
  const quillo::gl::Texture* texture = map != nullptr ? map->getTexture() : nullptr;
  if (texture != nullptr) {
    // One texture sits on two consecutive units because each unit carries its own sampler, letting
    // the shader read the same map in two ways.
    shader->setTexture("uShadowMap", texture->getTextureId(), GL_TEXTURE_2D_ARRAY, kShadowUnit,
                       arguments.pass.getPointShadowSampler(isLinear));
    shader->setTexture("uShadowMapDepth", texture->getTextureId(), GL_TEXTURE_2D_ARRAY, kShadowUnit + 1,
                       arguments.pass.getPointShadowDepthSampler(isLinear));
  }
  // Spot lights and dual-paraboloid maps need no cube faces. The others get six views from the
  // light's position alone, so its rotation has no effect on them.
  if (component.getLight().type != shared::Light::typeSpot && (map == nullptr || map->isDualParaboloid() == 0)) {
    const std::array<glm::mat4, 6> views = cubeFaceViewMatrices(glm::vec3(component.getWorldMatrix()[3]));
    const glm::mat4 projection = component.getShadowCamera().getProjectionMatrix();
    for (int face = 0; face < 6; ++face) {
      shader->setUniform("lightViewMat[" + std::to_string(face) + "]", views[static_cast<std::size_t>(face)]);
      shader->setUniform("lightProjMat[" + std::to_string(face) + "]", projection);
    }
  }
  // Checked once textures and uniforms are set. A failure skips only the quad; endLightingDraw
  // still runs to match beginLightingDraw.
  if (shader->validate()) {
    renderScreenQuad(arguments.pass, shader);
  }
  endLightingDraw(arguments);
}

}  // namespace pryden
