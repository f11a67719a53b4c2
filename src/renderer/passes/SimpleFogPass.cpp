/*
 * Blends fog over the frame result with one full-screen draw and hands the fogged buffer on as the
 * new result. The constructor sets up the target, registers for two G-buffer attachments and
 * creates the shader. Each render then binds the incoming image, those two textures and the fog
 * settings, draws, and lets go of the inputs. When it cannot draw, the incoming handle passes
 * straight through, so the caller can chain the return value either way.
 */
#include "renderer/passes/SimpleFogPass.h"

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/passes/detail/PostPassSupport.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

constexpr const char* kTag = "SimpleFog";

}  // namespace

SimpleFogPass::SimpleFogPass(int width, int height, IRenderResultProducer& gbuffer)
    : SimpleFogPass(width, height, gbuffer, detail::processPool("SimpleFogPass")) {}

SimpleFogPass::SimpleFogPass(int width, int height, IRenderResultProducer& gbuffer, RenderBufferPool& pool)
    : m_target("SimpleFog", pool), m_sampler(samplers::clampToEdgeNearestPointSampler()) {
  // A target that cannot be set up is only logged; construction carries on and the shader is still
  // created.
  if (!m_target.initializeSingleColorBuffer(width, height, defaultColorFormat())) {
    LOG(WARNING) << "[" << kTag << "] cannot set up target \"SimpleFog\" of " << width << " x " << height;
  }
  // Attachments 2 and 4: object ids and world positions.
  (void)gbuffer.registerColorConsumer(*this, m_gbufferInput, {2, 4});
  m_shader = detail::createFullscreenShader("Simple Fog", "data/simpleFog.fs", kTag);
}

SimpleFogPass::~SimpleFogPass() { m_gbufferInput.release(); }

// Passes the target's current depth back in, so only width and height change.
void SimpleFogPass::resize(int width, int height) { (void)m_target.resize(width, height, m_target.getDepth()); }

void SimpleFogPass::reloadShaders() { (void)detail::rebuildPostShader(m_shader.get(), kTag); }

void SimpleFogPass::releaseInputs() { m_gbufferInput.releaseTextures(); }

std::shared_ptr<RenderBufferHandle> SimpleFogPass::render(const shared::RenderSettings& settings,
                                                          const quillo::cg::Camera& camera,
                                                          std::shared_ptr<RenderBufferHandle> input) {
  // Both early returns give back the caller's own handle and leave the G-buffer textures held, so
  // releaseInputs has to follow for them to be dropped.
  if (!detail::isShaderUsable(m_shader.get())) {
    LOG(WARNING) << "[SimpleFog] Fog shader is nullptr!";
    return input;
  }
  const quillo::gl::Texture* image = input ? input->getTexture() : nullptr;
  if (image == nullptr) {
    LOG(WARNING) << "[SimpleFog] no frame result to fog";
    return input;
  }
  quillo::gl::DebugGroup group("fog");
  RenderStateScope states;
  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), m_target), m_target, false);
  m_shader->use();
  m_shader->setTexture2D("uImage", image, 0, &m_sampler);
  // The index counts positions in the registered list {2, 4}, not attachment numbers: 0 is
  // attachment 2 and 1 is attachment 4.
  m_shader->setTexture2D("uGBuffer2", m_gbufferInput.getTexture(0), 2, &m_sampler);
  m_shader->setTexture2D("uGBuffer4", m_gbufferInput.getTexture(1), 3, &m_sampler);
  m_shader->setUniform("uCameraPosition", camera.getPosition());
  m_shader->setUniform("uFogColor", settings.fogColor);
  m_shader->setUniform("uFogFalloffType", static_cast<GLint>(settings.fogFalloffType));
  m_shader->setUniform("uFogDensity", settings.fogDensity);
  m_shader->setUniform("uFogDistance", settings.fogDistance);
  m_shader->setUniform("uFogHeightFalloffType", static_cast<GLint>(settings.fogHeightFalloff));
  m_shader->setUniform("uFogHeight", settings.fogHeight);
  m_shader->setUniform("uFogBackgroundStrength", settings.fogBackgroundStrength);
  FullscreenQuad::instance().render();

  m_gbufferInput.releaseTextures();
  auto result = m_target.getColorBuffer(0);
  m_target.unbind();
  // Drops this function's reference only after the draw, because image is a raw pointer into the
  // buffer that the handle stands for.
  input.reset();
  return result;
}

void SimpleFogPass::registerDebugBuffers(IDebugBufferRegistry& registry) {
  registry.add("PP:Simple Fog", m_target, 0, DebugBufferDisplay{});
}

}  // namespace pryden
