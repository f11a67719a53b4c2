/*
 * Averages a frame's super-samples in the target itself: each blend call adds one image, scaled by
 * its weight, to what the target already holds. The caller loads the shaders once, takes the
 * weight from sampleWeight and calls blend once per sample with that same weight. Because blend
 * adds to whatever is there, leftover content or a sample drawn twice goes straight into the sum.
 */
#include "renderer/shading/MultiFrameBlendPass.h"

#include "gl/GL.h"
#include "gl/Shader.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/shading/detail/ShadingSupport.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/RenderBufferHandle.h"

namespace pryden {

MultiFrameBlendPass::MultiFrameBlendPass() = default;
MultiFrameBlendPass::~MultiFrameBlendPass() = default;

void MultiFrameBlendPass::loadShaders(SamplerCache& samplers) {
  m_blendShader = detail::createShadingShader("Multi-Frame Blend Shader", "data/fullscreen.vs", "data/MultiFrameBlend.fs");
  m_unpremultiplyShader =
      detail::createShadingShader("Unpremultiply Shader", "data/fullscreen.vs", "data/UnpremultiplyBlend.fs");
  m_transparencyBlendShader =
      detail::createShadingShader("Transparency Blend Shader", "data/fullscreen.vs", "data/TransparencyBufferBlend.fs");
  m_linearSampler = samplers.getSampler(samplers::clampToEdgeLinearSampler());
  m_nearestSampler = samplers.getSampler(samplers::clampToEdgeNearestPointSampler());
}

void MultiFrameBlendPass::reloadShaders() {
  for (quillo::gl::Shader* shader : {m_blendShader.get(), m_unpremultiplyShader.get(), m_transparencyBlendShader.get()}) {
    (void)rebuildShader(shader);
  }
}

std::shared_ptr<RenderBufferHandle> MultiFrameBlendPass::blend(const quillo::gl::Texture* input,
                                                               const quillo::gl::Texture* solidAlpha,
                                                               const quillo::gl::Texture* transparentAlpha,
                                                               float weight, BufferedRenderTarget& target) {
  target.bind();
  // Each sample adds its weighted share.
  RenderStateScope states;
  RenderState accumulated = states.base();
  accumulated.viewport = {0, 0, target.getWidth(), target.getHeight()};
  for (auto& blend : accumulated.blend) {
    // Colour and alpha both add up, and each attachment keeps its blend equation. Four samples of
    // 0.2, 0.4, 0.6 and 0.8 at weight 0.25 add 0.05 + 0.1 + 0.15 + 0.2 = 0.5, their average.
    blend = {true, GL_ONE, GL_ONE, GL_ONE, GL_ONE, blend.equationRgb, blend.equationAlpha};
  }
  states.use(accumulated);
  // Without the shader this sample adds nothing, but the attachment is still returned with the sum
  // of the earlier ones.
  if (m_blendShader) {
    m_blendShader->use();
    m_blendShader->setTexture2D("uInputRGB", input, 0, m_linearSampler);
    m_blendShader->setTexture2D("uInputSolidAlpha", solidAlpha, 1, m_linearSampler);
    m_blendShader->setTexture2D("uInputTranspAlpha", transparentAlpha, 2, m_linearSampler);
    m_blendShader->setUniform("uWeight", weight);
    FullscreenQuad::instance().render();
  }
  RenderState finished = accumulated;
  for (auto& blend : finished.blend) {
    blend.isEnabled = false;
  }
  states.use(finished);
  auto result = target.getColorBuffer(0);
  target.unbind();
  return result;
}

float MultiFrameBlendPass::sampleWeight(bool isSuperSampling, int sampleCount) {
  // With 8 samples each weighs 0.125, and the eight weights add up to 1. Testing for more than one
  // also keeps a count of 0 from dividing by zero.
  return isSuperSampling && sampleCount > 1 ? 1.0f / static_cast<float>(sampleCount) : 1.0f;
}

std::string MultiFrameBlendPass::finishLabel(bool isSuperSampling, int sampleIndex) {
  // The index is printed as passed, so index 0 gives "#0"; without super-sampling it is ignored.
  return isSuperSampling ? "Finish Scene-Render MultiFrame: #" + std::to_string(sampleIndex)
                         : "Finish Scene-Render SingleFrame";
}

}  // namespace pryden
