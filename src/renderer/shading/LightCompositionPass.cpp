/*
 * Draws the deferred frame's lighting as full-screen quads: the G-buffer and the accumulated light
 * become a direct image, the G-buffer and the environment become an indirect one, and a last draw
 * combines those with the other light terms. The first two images reach composeLight as textures
 * in LightTerms, so the caller has to render them first. initialize must come before the draws,
 * since it builds the shaders and fetches the samplers they share. Each draw clears its target
 * before testing for its shader, so a missing shader yields a zeroed image rather than stale
 * pixels.
 */
#include "renderer/shading/LightCompositionPass.h"

#include <string>

#include <glm/mat4x4.hpp>

#include "base/cg/Camera.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/shading/SkyboxPass.h"
#include "renderer/shading/detail/ShadingSupport.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/RenderBufferHandle.h"

namespace pryden {

namespace {

// Binds the target and clears its colour and depth; the draw is not depth tested.
void beginComposition(RenderStateScope& states, BufferedRenderTarget& target) {
  RenderState composition = states.base();
  composition.isDepthTest = false;
  detail::clearTarget(states, composition, target, 0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

// Both are defaulted here, where Shader is a complete type: the header only forward-declares it,
// and the unique_ptr members need its destructor.
LightCompositionPass::LightCompositionPass() = default;
LightCompositionPass::~LightCompositionPass() = default;

void LightCompositionPass::initialize(SamplerCache& samplers) {
  m_compositionShader =
      detail::createShadingShader("CompositionShader", "data/fullscreen.vs", "data/Composition.fs", m_conventions);
  m_indirectShader = detail::createShadingShader("IndirectLightShader", "data/fullscreen.vs",
                                                 "data/CompositeIndirectLight.fs", m_conventions);
  m_lightCompositionShader =
      detail::createShadingShader("Light Composition Shader", "data/fullscreen.vs", "data/CompositeLight.fs");
  // Uses the same files as the plain variant but with FEATURE_VOLUMETRICS defined. It is created
  // directly so that the define can be passed, which is why it gets its own rebuildShader call.
  m_volumetricCompositionShader = quillo::gl::Shader::createFromFiles(
      "Light Composition Shader", "data/fullscreen.vs", "data/CompositeLight.fs", {{"FEATURE_VOLUMETRICS", ""}}, {});
  (void)rebuildShader(m_volumetricCompositionShader.get());
  m_nearestSampler = samplers.getSampler(samplers::clampToEdgeNearestPointSampler());
  m_linearSampler = samplers.getSampler(samplers::clampToEdgeLinearSampler());
  m_brdfSampler = samplers.getSampler(samplers::brdfLutSampler());
  m_environmentSampler = samplers.getSampler(samplers::prefEnvironmentSampler());
}

void LightCompositionPass::reloadShaders() {
  // Of the four shaders only these two are given the G-buffer, so only they take the conventions.
  // This has to happen before the loop below, or the rebuild would still work with the previous
  // ones.
  detail::applyGBufferConventions(m_compositionShader.get(), m_conventions);
  detail::applyGBufferConventions(m_indirectShader.get(), m_conventions);
  for (quillo::gl::Shader* shader : {m_compositionShader.get(), m_indirectShader.get(), m_lightCompositionShader.get(),
                                     m_volumetricCompositionShader.get()}) {
    (void)rebuildShader(shader);
  }
}

void LightCompositionPass::compositeDirectLight(const quillo::cg::Camera& camera, const DirectLightInputs& inputs,
                                                BufferedRenderTarget& target) {
  RenderStateScope states;
  beginComposition(states, target);
  if (!m_compositionShader) {
    return;
  }
  quillo::gl::Shader& shader = *m_compositionShader;
  shader.use();
  // Calling an empty std::function throws, so a missing binder is skipped. The table takes unit 0,
  // which is why the G-buffer units below start at 1.
  if (inputs.bindMaterialTable) {
    inputs.bindMaterialTable(shader, m_nearestSampler, 0);
  }
  // Inverted once per draw; both matrices must be invertible, because the inverse divides by the
  // determinant.
  shader.setUniform("uInverseViewMatrix", glm::inverse(camera.getViewMatrix()));
  shader.setUniform("uInverseProjectionMatrix", glm::inverse(camera.getProjectionMatrix()));
  shader.setUniform("uCameraPosition", camera.getPosition());
  // Colour, specular and emission are filtered, the geometric attachments are read exactly.
  for (int i = 0; i < 7; ++i) {
    // Attachment i goes to unit i + 1: attachment 0 to unit 1, attachment 6 to unit 7, so the
    // depth can follow on unit 8. Attachment 7 is not bound in this pass.
    const bool isLinear = i == 0 || i == 3 || i == 5;
    shader.setTexture2D("uGBuffer" + std::to_string(i), inputs.gbuffer.color[static_cast<std::size_t>(i)], i + 1,
                        isLinear ? m_linearSampler : m_nearestSampler);
  }
  shader.setTexture2D("uGBufferDepth", inputs.gbuffer.depth, 8, m_nearestSampler);
  shader.setTexture2D("uDiffuseLightAccumulationBuffer", inputs.accumulation[0], 9, m_linearSampler);
  shader.setTexture2D("uSpecularLightAccumulationBuffer", inputs.accumulation[1], 10, m_linearSampler);
  shader.setTexture2D("uShadowAccumulationBuffer", inputs.accumulation[2], 11, m_nearestSampler);
  shader.setUniform("uHasBackgroundObject", inputs.hasBackgroundObject ? 1 : 0);
  FullscreenQuad::instance().render();
}

void LightCompositionPass::renderIndirectLight(const quillo::cg::Camera& camera, const IndirectLightInputs& inputs,
                                               BufferedRenderTarget& target) {
  target.bind();
  // Blended by the shader's alpha over the cleared target, not depth tested.
  RenderStateScope states;
  RenderState indirect = states.base();
  indirect.isDepthTest = false;
  // glClear honours the depth mask, so depth writes must be on, and this state in use, before the
  // clear below can reach the depth buffer. The quad itself leaves the depth alone, as GL writes
  // none while the depth test is off.
  indirect.isDepthWrite = true;
  indirect.viewport = {0, 0, target.getWidth(), target.getHeight()};
  for (auto& blend : indirect.blend) {
    // The factors change, but each attachment keeps its blend equation. With an additive equation
    // over the zeroed target, a shader colour of 0.8 with alpha 0.5 is stored as 0.8 * 0.5 + 0 *
    // 0.5 = 0.4, and a pixel with alpha 0 keeps the cleared zeroes.
    blend = {true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, blend.equationRgb,
             blend.equationAlpha};
  }
  states.use(indirect);
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (m_indirectShader) {
    quillo::gl::Shader& shader = *m_indirectShader;
    shader.use();
    if (inputs.bindMaterialTable) {
      inputs.bindMaterialTable(shader, m_nearestSampler, 0);
    }
    shader.setUniform("uCameraPosition", camera.getPosition());
    shader.setUniform("uViewMatrix", camera.getViewMatrix());
    // The projection tells a parallel view, whose view vector is the view axis.
    shader.setUniform("uProjectionMatrix", camera.getProjectionMatrix());
    for (int i = 0; i < 8; ++i) {
      // All eight attachments are bound here, on units 1 to 8. Occlusion, environment and BRDF
      // table follow on 9, 10 and 11, which puts the depth on 12 instead of the 8 it has in the
      // direct pass.
      shader.setTexture2D("uGBuffer" + std::to_string(i), inputs.gbuffer.color[static_cast<std::size_t>(i)], i + 1,
                          m_nearestSampler);
    }
    // Not in the G-buffer's colour: tells the background apart, which gets no indirect light.
    shader.setTexture2D("uGBufferDepth", inputs.gbuffer.depth, 12, m_nearestSampler);
    shader.setUniform("uEnableAmbientOcclusion", inputs.isAmbientOcclusionEnabled ? 1 : 0);
    shader.setUniform("uAmbientColor", inputs.ambientColor);
    shader.setTexture2D("uOcclusionBuffer", inputs.occlusion, 9, m_nearestSampler);
    shader.setUniform("uOcclusionPerColourChannel", inputs.isOcclusionPerColourChannel ? 1 : 0);
    shader.setUniform("uEnvironmentMatrix", SkyboxPass::environmentMatrix(inputs.environmentRotation));
    // Sent as 0 or 1 on every draw, since a program keeps its uniform values between frames and
    // would otherwise stay on the last setting.
    shader.setUniform("uEnableIbl", inputs.isImageBasedLightingEnabled ? 1 : 0);
    if (inputs.isImageBasedLightingEnabled) {
      shader.setUniform("uIblOcclusionAmount", inputs.imageBasedLightingOcclusion);
      if (inputs.setImageBasedLightUniforms) {
        inputs.setImageBasedLightUniforms(shader);
      }
    }
    shader.setUniform("uEnvironmentSpecularExposure", inputs.specularExposure);
    shader.setUniform("uEnvironmentAvailable", inputs.environment != nullptr ? 1 : 0);
    // Bound even without an environment. A cube sampler left on the default unit 0 could share it
    // with a sampler of another type, and GL rejects a draw in which that happens.
    shader.setTextureCube("uEnvironmentCubemap", nullptr, 10, m_environmentSampler);
    if (inputs.environment != nullptr) {
      shader.setTextureCube("uEnvironmentCubemap", inputs.environment, 10, m_environmentSampler);
      shader.setUniform("uEnvironmentCubemapMaxLod", static_cast<GLint>(inputs.environment->getMipLevelCount()));
    }
    shader.setTexture2D("uBrdfTexture", inputs.brdfLut, 11, m_brdfSampler);
    FullscreenQuad::instance().render();
  }
  RenderState finished = indirect;
  for (auto& blend : finished.blend) {
    blend.isEnabled = false;
  }
  states.use(finished);
}

std::shared_ptr<RenderBufferHandle> LightCompositionPass::composeLight(const LightTerms& terms,
                                                                       bool withVolumetricLight,
                                                                       BufferedRenderTarget& target) {
  RenderStateScope states;
  beginComposition(states, target);
  // The choice of variant and the extra texture below hang on the same flag, so unit 4 is filled
  // only for the shader built with the volumetric define.
  if (quillo::gl::Shader* shader = getLightCompositionShader(withVolumetricLight); shader != nullptr) {
    shader->use();
    shader->setTexture2D("uDirectLight", terms.direct, 0, m_linearSampler);
    shader->setTexture2D("uIndirectDiffuseLight", terms.indirectDiffuse, 1, m_linearSampler);
    shader->setTexture2D("uIndirectSpecularLight", terms.indirectSpecular, 2, m_linearSampler);
    shader->setTexture2D("uSssLight", terms.subsurface, 3, m_linearSampler);
    if (withVolumetricLight) {
      shader->setTexture2D("uVolumetricLight", terms.volumetric, 4, m_linearSampler);
    }
    FullscreenQuad::instance().render();
  }
  // Fetched whether or not anything was drawn, so the caller gets the cleared buffer when the
  // shader is missing.
  auto result = target.getColorBuffer(0);
  target.unbind();
  return result;
}

}  // namespace pryden
