/*
 * Holds the common setup and input handling of ambient occlusion passes that draw with a single
 * shader. The constructor only registers for the G-buffer; initializeSinglePass then creates the
 * target, the shader with its mutators and the sampler, and must run before setSinglePassInputs.
 * Feature changes go through the mutators and are followed by a rebuild of the shader.
 */
#include "renderer/passes/SinglePassAmbientOcclusionPass.h"

#include <vector>

#include "gl/GL.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/passes/detail/AoPassSupport.h"

namespace pryden {

SinglePassAmbientOcclusionPass::SinglePassAmbientOcclusionPass(IRenderResultProducer& gbuffer, RenderBufferPool& pool,
                                                               const char* tag)
    : m_outputTarget("AmbientOcclusion", pool), m_tag(tag) {
  (void)gbuffer.registerColorConsumer(*this, m_gbufferColors, {1, 2});
  (void)gbuffer.registerDepthConsumer(*this, m_gbufferDepth);
}

// The mutators were built on a raw pointer to the shader, so they go first and none is left
// pointing at a destroyed one.
SinglePassAmbientOcclusionPass::~SinglePassAmbientOcclusionPass() {
  m_compressedNormalsMutator.reset();
  m_reverseZMutator.reset();
  m_shader.reset();
  m_gbufferDepth.release();
  m_gbufferColors.release();
}

void SinglePassAmbientOcclusionPass::initializeSinglePass(unsigned width, unsigned height, SamplerCache& samplerCache,
                                                          const std::string& shaderName,
                                                          const std::string& fragmentFile) {
  if (!m_outputTarget.initializeSingleColorBuffer(
          static_cast<int>(width), static_cast<int>(height),
          quillo::gl::TextureFormat{GL_TEXTURE_2D, false, GL_R16F, GL_RED, GL_FLOAT, false, false})) {
    // A failed target does not stop the setup: the shader, the mutators and the sampler are still
    // created.
    LOG(WARNING) << "[" << m_tag << "] cannot set up the target of " << width << " x " << height;
  }
  // On a repeated call the assignment to m_shader destroys the old shader, so the mutators that
  // point at it are cleared beforehand.
  m_compressedNormalsMutator.reset();
  m_reverseZMutator.reset();
  m_shader = quillo::gl::Shader::createFromFiles(shaderName, "data/fullscreen.vs", fragmentFile, {}, {});
  m_reverseZMutator = std::make_unique<ReverseZShaderMutator>(std::vector<quillo::gl::Shader*>{m_shader.get()});
  m_compressedNormalsMutator =
      std::make_unique<CompressedNormalsShaderMutator>(std::vector<quillo::gl::Shader*>{m_shader.get()});
  // Built only once both mutators exist, so that the definitions they manage are in place for the
  // first build.
  compileShader();
  m_pointSampler = samplerCache.getSampler(samplers::clampToEdgeNearestPointSampler());
}

void SinglePassAmbientOcclusionPass::compileShader() {
  ao_detail::rebuildOrWarn(m_shader.get(), m_tag);
}

void SinglePassAmbientOcclusionPass::setShaderFeatures(bool reverseZ, bool compressedNormals) {
  ao_detail::applyShaderFeatures(m_reverseZMutator.get(), m_compressedNormalsMutator.get(), reverseZ,
                                 compressedNormals);
  compileShader();
}

void SinglePassAmbientOcclusionPass::resize(unsigned width, unsigned height) {
  (void)m_outputTarget.resize(static_cast<int>(width), static_cast<int>(height), 1);
}

// Dereferences m_shader, so initializeSinglePass must have created it before a derived pass calls
// this.
void SinglePassAmbientOcclusionPass::setSinglePassInputs(const quillo::cg::Camera& camera,
                                                         const shared::RenderSettings& settings) {
  ao_detail::setSinglePassInputs(*m_shader, camera, m_outputTarget, settings, m_gbufferColors, m_gbufferDepth,
                                 m_pointSampler);
}

// Drops the textures only; the registrations themselves end in the destructor through release().
void SinglePassAmbientOcclusionPass::releaseInputs() {
  m_gbufferColors.releaseTextures();
  m_gbufferDepth.releaseTexture();
}

}  // namespace pryden
