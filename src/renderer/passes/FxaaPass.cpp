/*
 * Smooths edges in the frame's colour image with one fullscreen draw into the pass's own target.
 * apply is the frame step: it checks the mode and the current buffer, calls render, and falls back
 * to the current buffer when render returns nothing. render picks one of two shaders by mode and
 * binds the same input twice, once per sampler.
 */
#include "renderer/passes/FxaaPass.h"

#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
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

constexpr const char* kTag = "FXAA";
// Unit 0 holds the same texture with the nearest sampler; a unit has one sampler at a time, so the
// filtered view needs its own.
constexpr int kFilteredInputUnit = 1;

}  // namespace

FxaaPass::FxaaPass(int width, int height, SamplerCache& samplerCache)
    : FxaaPass(width, height, samplerCache, detail::processPool("FxaaPass")) {}

FxaaPass::FxaaPass(int width, int height, SamplerCache& samplerCache, RenderBufferPool& pool) : m_target("FXAA", pool) {
  if (!m_target.initializeSingleColorBuffer(width, height, defaultColorFormat())) {
    LOG(WARNING) << "[" << kTag << "] cannot set up target \"FXAA\" of " << width << " x " << height;
  }
  m_fxaa311Shader = detail::createFullscreenShader("FXAA 3.11 Shader", "data/fxaa311Main.fs", kTag);
  m_fxaa2Shader = detail::createFullscreenShader("FXAA 2 Shader", "data/fxaa.fs", kTag);
  m_sampler = samplerCache.getSampler(samplers::clampToEdgeNearestPointSampler());
  m_linearSampler = samplerCache.getSampler(samplers::clampToEdgeLinearSampler());
}

// Defined here because the header only forward-declares Shader, and destroying the unique_ptr
// members needs the complete type.
FxaaPass::~FxaaPass() = default;

// The input must not be the buffer that m_target draws into, since GL leaves reading a texture
// while rendering to it undefined. Both checks come before any state change, so an early return
// leaves GL and m_lastShader as they were.
std::shared_ptr<RenderBufferHandle> FxaaPass::render(const quillo::gl::Texture* input, std::int32_t antiAliasingMode) {
  quillo::gl::Shader* shader = antiAliasingMode == 2 ? m_fxaa311Shader.get() : m_fxaa2Shader.get();
  if (!detail::isShaderUsable(shader)) {
    LOG(WARNING) << "[" << kTag << "] shader for mode " << antiAliasingMode << " cannot draw; frame left as it is";
    return {};
  }
  if (input == nullptr) {
    LOG(WARNING) << "[" << kTag << "] no input texture";
    return {};
  }
  quillo::gl::DebugGroup group("fxaa");
  RenderStateScope states;
  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), m_target), m_target, true);
  shader->use();
  // The size is the target's, not the input's, so resize has to follow the render size for the
  // shader's texel steps to fit the input.
  shader->setUniform("uWidth", static_cast<GLint>(m_target.getWidth()));
  shader->setUniform("uHeight", static_cast<GLint>(m_target.getHeight()));
  shader->setTexture2D("uInputTexture", input, 0, m_sampler);
  // The same input filtered: each tap between texels is one bilinear fetch.
  shader->setTexture2D("uInputTextureFiltered", input, kFilteredInputUnit, m_linearSampler);
  FullscreenQuad::instance().render();
  m_lastShader = shader;
  auto result = m_target.getColorBuffer(0);
  m_target.unbind();
  return result;
}

std::shared_ptr<RenderBufferHandle> FxaaPass::apply(const shared::RenderSettings& settings,
                                                    std::shared_ptr<RenderBufferHandle> current) {
  // A null or textureless buffer is handed back unchanged, so render's null-input warning is not
  // reached from here.
  if (!isEnabledFor(settings.antiAliasingMode) || !current || current->getTexture() == nullptr) {
    return current;
  }
  auto result = render(current->getTexture(), settings.antiAliasingMode);
  return result ? result : current;
}

void FxaaPass::resize(int width, int height) { (void)m_target.resize(width, height, m_target.getDepth()); }

void FxaaPass::reloadShaders() {
  (void)detail::rebuildPostShader(m_fxaa311Shader.get(), kTag);
  (void)detail::rebuildPostShader(m_fxaa2Shader.get(), kTag);
}

void FxaaPass::registerDebugBuffers(IDebugBufferRegistry& registry) {
  registry.add("PP::FXAA", m_target, 0, DebugBufferDisplay{});
}

}  // namespace pryden
