/*
 * Draws one full-screen pass that turns the frame's colour texture into a display image, with a
 * separate fragment program per operator. Construction sets up the target and builds the programs
 * in table order. At each frame, render turns the mode of the settings into an operator, uses its
 * value as the index into the programs and draws into the target the pass owns. It answers with an
 * empty handle when it cannot draw, so the caller has to check the result.
 */
#include "renderer/passes/ToneMappingPass.h"

#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/passes/detail/PostPassSupport.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

constexpr const char* kTag = "Tonemap";

}  // namespace

// The pool is looked up before the delegated constructor runs, so if the lookup throws, no member
// has been built yet.
ToneMappingPass::ToneMappingPass(int width, int height, SamplerCache& samplerCache)
    : ToneMappingPass(width, height, samplerCache, detail::processPool("ToneMappingPass")) {}

ToneMappingPass::ToneMappingPass(int width, int height, SamplerCache& samplerCache, RenderBufferPool& pool)
    : m_target(std::make_unique<BufferedRenderTarget>("Tonemap", pool)), m_width(width), m_height(height) {
  if (!m_target->initializeSingleColorBuffer(width, height, defaultColorFormat())) {
    LOG(WARNING) << "[" << kTag << "] cannot set up target \"Tonemap\" of " << width << " x " << height;
  }
  // A program that did not build still takes its place in the array, which keeps the indices
  // aligned with the operators; render turns it away later.
  for (std::size_t i = 0; i < m_shaders.size(); ++i) {
    m_shaders[i] = detail::createFullscreenShader(shaderTable()[i].name, shaderTable()[i].fragmentFile, kTag);
  }
  m_sampler = samplerCache.getSampler(samplers::clampToEdgeNearestPointSampler());
}

ToneMappingPass::~ToneMappingPass() = default;

const std::array<ToneMappingPass::ShaderEntry, 4>& ToneMappingPass::shaderTable() {
  // The row number is the operator's value: mode 2 gives Reinhard with value 2, so row 2 supplies
  // ReinhardTonemapGamma.fs. Reordering rows without the enum would draw with another operator's
  // curve.
  static const std::array<ShaderEntry, 4> table = {{
      {"Tonemap & Gamma Shader - Linear", "data/ToneMapping/LinearTonemapGamma.fs"},
      {"Tonemap & Gamma Shader - Exponential", "data/ToneMapping/ExponentialTonemapGamma.fs"},
      {"Tonemap & Gamma Shader - Reinhard", "data/ToneMapping/ReinhardTonemapGamma.fs"},
      {"Tonemap & Gamma Shader - Filmic", "data/ToneMapping/FilmicTonemapGamma.fs"},
  }};
  return table;
}

ToneMappingOperator ToneMappingPass::operatorForMode(std::int32_t mode) {
  switch (mode) {
    case 1:
      return ToneMappingOperator::Exponential;
    case 2:
      return ToneMappingOperator::Reinhard;
    case 3:
      return ToneMappingOperator::Filmic;
    // Values such as 7 or -1 end here too, so the result stays within 0 to 3 and can index
    // m_shaders without a range check.
    default:
      return ToneMappingOperator::Linear;
  }
}

void ToneMappingPass::resize(int width, int height) {
  m_width = width;
  m_height = height;
  // After cleanup there is no target and only the stored size changes.
  if (m_target) {
    (void)m_target->resize(width, height, m_target->getDepth());
  }
}

void ToneMappingPass::reloadShaders() {
  // Entries that cleanup has emptied are passed over, because rebuildPostShader returns false on
  // null.
  for (auto& shader : m_shaders) {
    (void)detail::rebuildPostShader(shader.get(), kTag);
  }
}

void ToneMappingPass::cleanup() {
  for (auto& shader : m_shaders) {
    shader.reset();
  }
  m_sampler = nullptr;
  m_target.reset();
}

std::shared_ptr<RenderBufferHandle> ToneMappingPass::render(const shared::RenderSettings& settings,
                                                            const quillo::gl::Texture* input) {
  quillo::gl::Shader* shader = m_shaders[static_cast<std::size_t>(operatorForMode(settings.tonemappingMode))].get();
  // These checks come before the target is bound, so an early return leaves the framebuffer and
  // render state untouched.
  if (!m_target || !detail::isShaderUsable(shader)) {
    LOG(WARNING) << "[" << kTag << "] no shader for mode " << settings.tonemappingMode << "; frame left as it is";
    return {};
  }
  if (input == nullptr) {
    LOG(WARNING) << "[" << kTag << "] no input texture";
    return {};
  }
  quillo::gl::DebugGroup group("tone-mapping");
  RenderStateScope states;
  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), *m_target), *m_target, true);

  // The program must go on after beginFullscreenTarget, which ends with program 0 in use.
  shader->use();
  shader->setTexture2D("uColorBuffer", input, 0, m_sampler);
  shader->setUniform("uExposure", settings.tonemappingExposure);
  shader->setUniform("uWhitePoint", settings.whitePoint);
  shader->setUniform("uBlackPoint", settings.blackPoint);
  // Switching tone mapping off does not skip the pass: the draw still happens and the shader
  // receives 0 here.
  shader->setUniform("uTonemappingEnabled", static_cast<GLint>(settings.tonemappingEnabled ? 1 : 0));
  shader->setUniform("uTonemappingColorspaceHSV", static_cast<GLint>(settings.useHsv ? 1 : 0));
  FullscreenQuad::instance().render();

  auto result = m_target->getColorBuffer(0);
  m_target->unbind();
  return result;
}

void ToneMappingPass::registerDebugBuffers(IDebugBufferRegistry& registry) {
  if (m_target) {
    registry.add("PP::Tonemap", *m_target, 0, DebugBufferDisplay{});
  }
}

}  // namespace pryden
