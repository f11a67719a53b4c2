/*
 * Aims the light's shadow camera, refits the volumetric region for a light that casts volumetric
 * light, and draws the light as one fullscreen quad. updateShadowCamera leaves its results in the
 * component and, through updateVolumetricFrustum, in the fit members of the light. renderLighting
 * derives a variant name that picks both the shader and the draw path. Both paths wrap the quad in
 * beginLightingDraw and endLightingDraw, and the shadowed one adds view uniforms and the shadow
 * map in between.
 */
#include "renderer/lights/DirectionalLight.h"

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/lights/IDirectLightPass.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/IMediaScene.h"
#include "scenemodel/RenderSettings.h"
#include "renderer/lights/ILightShaderLibrary.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/detail/ViewportScope.h"

namespace pryden {

void DirectionalLight::updateShadowCamera(ILightComponent& component, ILightScene& scene,
                                          const quillo::cg::Camera& viewCamera) {
  component.getShadowCamera().updateViewMatrix(glm::inverse(component.getWorldMatrix()));
  if (component.getLight().volumetrics.castVolumetricLight) {
    glm::vec2 overscan(0.0f);
    // A scene that is not an IMediaScene gives null here and the overscan stays 0. Settings are
    // non-null only when media is, so the one test on settings also covers the media access beside
    // it.
    const auto* media = dynamic_cast<const IMediaScene*>(&scene);
    const shared::RenderSettings* settings = media != nullptr ? media->getRenderSettings() : nullptr;
    if (settings != nullptr && viewCamera.getId() == media->getSceneCameraId()) {
      overscan = glm::vec2(settings->viewport.overscanPercent);
    }
    // While the light casts no volumetric light this is not reached, and the last fit stays in
    // place.
    updateVolumetricFrustum(component, viewCamera, overscan);
  }
}

void DirectionalLight::renderLighting(const LightingArguments& arguments, ILightComponent& component) {
  const shared::Light& light = component.getLight();
  // The same string selects the shader and the path below, so a shader that reads the shadow map
  // cannot end up in the path that binds none.
  const std::string variant = lightingVariantOf(light, component.getShadowMap());
  quillo::gl::Shader* shader = arguments.shaders.getDirectionalShaderVariant(variant);
  if (variant == "NoShadows") {
    renderWithoutShadows(arguments, component, shader);
  } else {
    renderWithShadows(arguments, component, shader);
  }
}

void DirectionalLight::renderWithoutShadows(const LightingArguments& arguments, ILightComponent& component,
                                            quillo::gl::Shader* shader) {
  if (shader == nullptr) {
    return;
  }
  quillo::gl::DebugGroup group("DirectionalLight");
  // A named local, so the scope lasts until after endLightingDraw.
  const detail::ViewportScope viewport(arguments.pass.getLightTargetSize());
  beginLightingDraw(arguments, component, *shader);
  arguments.pass.renderFullscreenQuad();
  endLightingDraw(arguments);
}

void DirectionalLight::renderWithShadows(const LightingArguments& arguments, ILightComponent& component,
                                         quillo::gl::Shader* shader) {
  if (shader == nullptr) {
    return;
  }
  quillo::gl::DebugGroup group("DirectionalLight::withShadows");
  const detail::ViewportScope viewport(arguments.pass.getLightTargetSize());
  beginLightingDraw(arguments, component, *shader);
  shader->setUniform("uSceneViewMatrix", arguments.viewCamera.getViewMatrix());
  shader->setUniform("uFarPlane", arguments.viewCamera.getFar());
  shader->setUniform("uNearPlane", arguments.viewCamera.getNear());

  // One flag picks both samplers, so the two reads of the map follow the same filter setting.
  const bool isLinear = component.isShadowFilterLinear();
  const quillo::gl::SamplerState* compare = arguments.pass.getDirectionalShadowSampler(isLinear);
  const quillo::gl::SamplerState* depth = arguments.pass.getDirectionalShadowDepthSampler(isLinear);
  const IShadowmap* map = component.getShadowMap();
  const quillo::gl::Texture* texture = map != nullptr ? map->getTexture() : nullptr;
  const GLuint name = texture != nullptr ? texture->getTextureId() : 0;
  // Without layers the samplers are still bound, and no texture.
  glBindSampler(kShadowUnit, compare != nullptr ? compare->getSamplerId() : 0);
  glBindSampler(kShadowUnit + 1, depth != nullptr ? depth->getSamplerId() : 0);
  if (texture != nullptr) {
    // The same array goes to two units because GL attaches sampler objects to units: one texture
    // read through two samplers needs two of them.
    shader->setTexture("uShadowMap", name, GL_TEXTURE_2D_ARRAY, kShadowUnit, compare);
    shader->setTexture("uShadowMapDepth", name, GL_TEXTURE_2D_ARRAY, kShadowUnit + 1, depth);
  }
  arguments.pass.renderFullscreenQuad();
  endLightingDraw(arguments);
}

void DirectionalLight::renderDebugShapes(ILightComponent& component, quillo::gl::Shader& debugShader) {
  if (!isDebugDrawEnabled()) {
    return;
  }
  renderSharedDebugShapes(component, debugShader);
}

}  // namespace pryden
