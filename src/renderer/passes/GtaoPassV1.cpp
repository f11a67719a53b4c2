/*
 * Draws ambient occlusion for one frame as a single fullscreen quad into the output target
 * inherited from the base pass. initialize names the shader and leaves the setup to the base
 * class; render then adds its own uniforms to the base's shared inputs. Without a shader, render
 * still begins and unbinds the target but draws no quad.
 */
#include "renderer/passes/GtaoPassV1.h"

#include <algorithm>
#include <cstdlib>

#include <glm/vec2.hpp>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/passes/AmbientOcclusionFrame.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/passes/detail/AoPassSupport.h"
#include "renderer/targets/RenderBufferPool.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

using ao_detail::beginTarget;
using ao_detail::defaultRenderSettings;

GTAO_PassV1::GTAO_PassV1(IRenderResultProducer& gbuffer) : GTAO_PassV1(gbuffer, *RenderBufferPool::instance()) {}

GTAO_PassV1::GTAO_PassV1(IRenderResultProducer& gbuffer, RenderBufferPool& pool)
    : SinglePassAmbientOcclusionPass(gbuffer, pool, "GTAO") {}

void GTAO_PassV1::initialize(unsigned width, unsigned height, SamplerCache& samplerCache) {
  initializeSinglePass(width, height, samplerCache, "GTAO Shader", "data/Passes/SSAO/gtao_1.fs");
}

void GTAO_PassV1::render(const AmbientOcclusionFrame& frame) {
  quillo::gl::DebugGroup group("GTAO");
  // The frame may come without settings; the defaults then stand in, so the code below can use a
  // reference.
  const shared::RenderSettings& settings = frame.renderSettings != nullptr ? *frame.renderSettings : defaultRenderSettings();
  RenderStateScope states;
  beginTarget(states, m_outputTarget);
  if (m_shader != nullptr) {
    const quillo::cg::Camera& camera = frame.camera;
    // The lower bound of 1 prevents a division by zero for an empty view. A 1920 x 1080 view gives
    // an aspect of about 1.78 and a viewsizediv of about (0.00052, 0.00093).
    const float viewWidth = static_cast<float>(std::max(frame.view.width, 1u));
    const float viewHeight = static_cast<float>(std::max(frame.view.height, 1u));
    m_shader->use();
    setSinglePassInputs(camera, settings);
    // Both offsets are drawn anew on each call from the process-wide std::rand sequence, so other
    // users of std::rand change which values arrive here.
    m_shader->setUniform("angleOffset", static_cast<float>(std::rand()) / 32767.0f);
    m_shader->setUniform("spacialOffset", static_cast<float>(std::rand()) / 32767.0f);
    m_shader->setUniform("viewsizediv", glm::vec2(1.0f / viewWidth, 1.0f / viewHeight));
    m_shader->setUniform("aspect", viewWidth / viewHeight);
    m_shader->setUniform("nearPlane", camera.getNear());
    m_shader->setUniform("farPlane", camera.getFar());
    FullscreenQuad::instance().render();
  }
  m_outputTarget.unbind();
}

void GTAO_PassV1::registerDebugBuffers(IDebugBufferRegistry& registry) {
  registry.add("SSAO::GTAO::Occlusion", m_outputTarget, 0, DebugBufferDisplay{});
}

}  // namespace pryden
