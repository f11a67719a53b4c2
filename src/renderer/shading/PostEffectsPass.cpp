/*
 * Applies the screen-space effects in a single full-screen draw, with each effect switched by its
 * own integer uniform. render clears the target, turns the overscan rectangle into a scale and an
 * offset through computeClip, draws, and returns the target's colour after unbinding it.
 * initialize must have run first; without a shader the result is just the cleared image.
 */
#include "renderer/shading/PostEffectsPass.h"

#include <cmath>

#include "gl/GL.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/shading/detail/ShadingSupport.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

PostEffectsPass::PostEffectsPass() = default;
PostEffectsPass::~PostEffectsPass() = default;

void PostEffectsPass::initialize(SamplerCache& samplers) {
  m_shader = detail::createShadingShader("PostEffects Shader", "data/fullscreen.vs", "data/PostEffects.fs");
  m_nearestSampler = samplers.getSampler(samplers::clampToEdgeNearestPointSampler());
}

void PostEffectsPass::reloadShaders() { (void)rebuildShader(m_shader.get()); }

std::optional<OverscanClip> PostEffectsPass::computeClip(const OverscanRect& overscan) {
  const double width = overscan.width;
  const double height = overscan.height;
  // Written as !(width > 0) rather than width <= 0 so that NaN, for which both comparisons are
  // false, is refused too. An infinite size would pass that test and give a scale of 0, hence the
  // isfinite checks.
  if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height) ||
      !std::isfinite(overscan.x) || !std::isfinite(overscan.y)) {
    return std::nullopt;
  }
  const double scaleX = 1.0 / width;
  const double scaleY = 1.0 / height;
  OverscanClip clip;
  clip.scale = glm::vec2(static_cast<float>(scaleX), static_cast<float>(scaleY));
  // The offset moves the rectangle's corner to 0 after scaling. For x = 0.25 and width = 0.5 the
  // scale is 2 and the offset -0.5, so 0.25 maps to 0.25 * 2 - 0.5 = 0 and 0.75 maps to 1.
  clip.offset = glm::vec2(static_cast<float>(-overscan.x * scaleX), static_cast<float>(-overscan.y * scaleY));
  return clip;
}

std::shared_ptr<RenderBufferHandle> PostEffectsPass::render(const OverscanRect& overscan,
                                                            const quillo::gl::Texture* input,
                                                            const shared::RenderSettings& settings,
                                                            BufferedRenderTarget& target) {
  RenderStateScope states;
  detail::clearTarget(states, states.base(), target, 0.0f, 0.0f, 0.0f, 0.0f);
  if (m_shader) {
    quillo::gl::Shader& shader = *m_shader;
    shader.use();
    shader.setTexture2D("uColorBuffer", input, 0, m_nearestSampler);
    shader.setUniform("uUseVignette", settings.vignetteEnabled ? 1 : 0);
    shader.setUniform("uVignetteRadius", settings.vignetteRadius);
    shader.setUniform("uVignetteSoftness", settings.vignetteSoftness);
    shader.setUniform("uVignetteStrength", settings.vignetteStrength);
    // Stays empty both when overscan is off and when computeClip refuses the rectangle, so the one
    // test below covers both cases.
    std::optional<OverscanClip> clip;
    if (overscan.isEnabled) {
      clip = computeClip(overscan);
      if (!clip) {
        LOG(WARNING) << "[PostEffects] overscan rectangle " << overscan.x << ", " << overscan.y << ", "
                     << overscan.width << " x " << overscan.height << " has no area; showing the whole image";
      }
    }
    // The switch is sent on each draw, crop or not; otherwise the program would keep the value of
    // an earlier frame.
    shader.setUniform("uApplyOverscan", clip ? 1 : 0);
    if (clip) {
      shader.setUniform("uClipScale", clip->scale);
      shader.setUniform("uClipOffset", clip->offset);
    }
    shader.setUniform("uUseChromaticAberration", settings.chromaticAberrationEnabled ? 1 : 0);
    shader.setUniform("uChromaticAberrationStrength", static_cast<GLint>(settings.chromaticAberrationStrength));
    FullscreenQuad::instance().render();
  }
  auto result = target.getColorBuffer(0);
  target.unbind();
  return result;
}

}  // namespace pryden
