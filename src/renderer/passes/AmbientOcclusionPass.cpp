/*
 * Computes screen-space ambient occlusion in three full-screen draws: raw occlusion, a vertical
 * blur and a horizontal blur, each into its own target whose texture feeds the next draw.
 * initialize has to run first, since it creates the shaders, samplers and noise; without the
 * shaders the draws are skipped. The sample kernel and the rotation noise persist across frames
 * and are remade when the settings or debug versions ask for it. Shader switches pass through two
 * mutators and end in a rebuild. exportResult is a separate path that turns a finished buffer into
 * an RGB image.
 */
#include "renderer/passes/AmbientOcclusionPass.h"

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "settings/SSAODebugSettings.h"
#include "renderer/passes/AmbientOcclusionFrame.h"
#include "renderer/passes/detail/AoPassSupport.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

using ao_detail::applyShaderFeatures;
using ao_detail::beginTarget;
using ao_detail::defaultRenderSettings;
using ao_detail::rebuildOrWarn;

namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;
using quillo::gl::TextureFormat;

constexpr const char* kVertexFile = "data/fullscreen.vs";

TextureFormat rgb8Format() {
  return TextureFormat{GL_TEXTURE_2D, false, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, false, false};
}

}  // namespace

// Takes the shared pool, which must already exist because instance() is dereferenced here.
AmbientOcclusionPass::AmbientOcclusionPass(IRenderResultProducer& gbuffer)
    : AmbientOcclusionPass(gbuffer, *RenderBufferPool::instance()) {}

// The order of the list fixes the indices used later: getTexture(0) is attachment 1, getTexture(1)
// is attachment 2 and getTexture(2) is attachment 4. Changing the list means changing the bindings
// in renderOcclusion and renderBlur too.
AmbientOcclusionPass::AmbientOcclusionPass(IRenderResultProducer& gbuffer, RenderBufferPool& pool)
    : m_pool(pool),
      m_occlusionTarget("AmbientOcclusion", pool),
      m_pingPongTarget("SSAO-PingPong", pool),
      m_finalTarget("FinalAO", pool) {
  // Attachments 1, 2 and 4: normals, "LUT" and positions.
  (void)gbuffer.registerColorConsumer(*this, m_gbufferColors, {1, 2, 4});
  (void)gbuffer.registerDepthConsumer(*this, m_gbufferDepth);
}

// The mutators and the blit definitions let go of the shaders while those still exist; then the
// two registrations with the G-buffer are withdrawn.
AmbientOcclusionPass::~AmbientOcclusionPass() {
  m_compressedNormalsMutator.reset();
  m_reverseZMutator.reset();
  m_blitDefinitions.clearRegistrations();
  m_gbufferDepth.release();
  m_gbufferColors.release();
}

// Occlusion is one scalar per pixel, so a single red channel is enough; exportResult spreads it
// over three.
TextureFormat AmbientOcclusionPass::targetFormat() {
  return TextureFormat{GL_TEXTURE_2D, false, GL_R16F, GL_RED, GL_FLOAT, false, false};
}

void AmbientOcclusionPass::initialize(unsigned width, unsigned height, SamplerCache& samplerCache) {
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  for (BufferedRenderTarget* target : {&m_occlusionTarget, &m_pingPongTarget, &m_finalTarget}) {
    // A failure is only logged, so the shaders, noise and samplers below are still set up.
    if (!target->initializeSingleColorBuffer(w, h, targetFormat())) {
      LOG(WARNING) << "[SSAO] cannot set up target \"" << target->getName() << "\" of " << w << " x " << h;
    }
  }

  // The mutators were given raw pointers to the current shaders. On a repeated initialize they
  // must go before the assignments below destroy those shaders.
  m_compressedNormalsMutator.reset();
  m_reverseZMutator.reset();
  m_occlusionShader = Shader::createFromFiles("Ambient Occlusion Shader", kVertexFile, "data/Passes/SSAO/ssao.fs", {}, {});
  m_worldSpaceShader =
      Shader::createFromFiles("Ambient Occlusion Shader WS", kVertexFile, "data/Passes/SSAO/ssao_ws.fs", {}, {});
  m_blurShader = Shader::createFromFiles("SSAO Blur Shader", kVertexFile, "data/Passes/SSAO/ssaoblur.fs", {}, {});
  const std::vector<Shader*> mutated = {m_occlusionShader.get(), m_worldSpaceShader.get(), m_blurShader.get()};
  m_reverseZMutator = std::make_unique<ReverseZShaderMutator>(mutated);
  m_compressedNormalsMutator = std::make_unique<CompressedNormalsShaderMutator>(mutated);

  // Same order as above: the definition set forgets the old blit shader before it is replaced.
  m_blitDefinitions.clearRegistrations();
  m_blitShader = Shader::createFromFiles("Multi-Pass Blit Shader", kVertexFile, "data/fullscreen.fs", {}, {});
  m_blitDefinitions.addShader(m_blitShader.get());
  // Red is copied into all three colour channels, so an occlusion of 0.25 becomes the grey (0.25,
  // 0.25, 0.25), stored as 64 in 8 bits.
  m_blitDefinitions.setDefinition("SWIZZLE_DEST", "rgb");
  m_blitDefinitions.setDefinition("SWIZZLE_SRC", "rrr");
  m_blitDefinitions.apply();

  m_noise = AoKernel::makeRotationNoise();
  uploadNoise();

  // Must follow uploadNoise, which fills the description used here.
  m_noiseSampler = samplerCache.getSampler(m_noiseSamplerDesc);
  m_linearSampler = samplerCache.getSampler(samplers::clampToEdgeLinearSampler());
  m_pointSampler = samplerCache.getSampler(samplers::clampToEdgeNearestPointSampler());

  compileShaders();
}

// Shaders are gathered under their id first, so the three that both mutators hold are rebuilt
// once, not twice. Before initialize the mutators are null and contribute nothing.
void AmbientOcclusionPass::compileShaders() {
  ShaderSet shaders;
  if (m_reverseZMutator) {
    m_reverseZMutator->copyShadersTo(shaders);
  }
  if (m_compressedNormalsMutator) {
    m_compressedNormalsMutator->copyShadersTo(shaders);
  }
  m_blitDefinitions.copyShadersTo(shaders);
  for (auto& [id, shader] : shaders) {
    rebuildOrWarn(shader, "SSAO");
  }
}

// The features are built into the shaders, so the switch takes effect through the rebuild that
// follows it.
void AmbientOcclusionPass::setShaderFeatures(bool reverseZ, bool compressedNormals) {
  applyShaderFeatures(m_reverseZMutator.get(), m_compressedNormalsMutator.get(), reverseZ, compressedNormals);
  compileShaders();
}

// Rewrites the sampler description with the same values on each call, so the sampler fetched in
// initialize still fits after a later change of noise.
void AmbientOcclusionPass::uploadNoise() {
  m_noiseSamplerDesc = quillo::gl::SamplerStateDesc{};
  m_noiseSamplerDesc.name = "";
  // Repeat wrapping lets the small tile cover the whole target: a coordinate of 1.25 reads the
  // same texel as 0.25.
  m_noiseSamplerDesc.wrapS = GL_REPEAT;
  m_noiseSamplerDesc.wrapT = GL_REPEAT;
  m_noiseSamplerDesc.wrapR = GL_REPEAT;
  m_noiseSamplerDesc.minFilter = GL_LINEAR;
  m_noiseSamplerDesc.magFilter = GL_NEAREST;
  m_noiseSamplerDesc.anisotropic = false;
  m_noiseSamplerDesc.compare = false;
  m_noiseSamplerDesc.useBorderColor = false;

  m_noiseTexture.reset();
  // Float texels keep negative vector components unscaled. The upload reads 4 x 4 x 3 floats, 192
  // bytes, so m_noise must hold sixteen tightly packed vectors.
  const TextureFormat format{GL_TEXTURE_2D, false, GL_RGB32F, GL_RGB, GL_FLOAT, false, false};
  m_noiseTexture = Texture::create2dWithData(4, 4, m_noise.data(), format);
  if (!m_noiseTexture) {
    LOG(WARNING) << "[SSAO] cannot create the 4 x 4 rotation noise texture";
  }
}

// Only the targets depend on the size; the draws read width and height from them each time, and
// kernel and noise stay as they are.
void AmbientOcclusionPass::resize(unsigned width, unsigned height) {
  for (BufferedRenderTarget* target : {&m_occlusionTarget, &m_pingPongTarget, &m_finalTarget}) {
    (void)target->resize(static_cast<int>(width), static_cast<int>(height), 1);
  }
}

void AmbientOcclusionPass::render(const AmbientOcclusionFrame& frame) {
  quillo::gl::DebugGroup group("SSAO");
  auto occlusion = renderOcclusion(frame);
  auto vertical = renderBlur(occlusion ? occlusion->getTexture() : nullptr, m_pingPongTarget, 0.0f, 1.0f);
  // The vertical blur has read the raw occlusion, and the last step needs only its result, so this
  // hold on the buffer ends here.
  occlusion.reset();
  auto horizontal = renderBlur(vertical ? vertical->getTexture() : nullptr, m_finalTarget, 1.0f, 0.0f);
  // The final buffer reaches the renderer through its registration on "FinalAO".
}

std::shared_ptr<RenderBufferHandle> AmbientOcclusionPass::renderOcclusion(const AmbientOcclusionFrame& frame) {
  const shared::RenderSettings& settings =
      frame.renderSettings != nullptr ? *frame.renderSettings : defaultRenderSettings();
  const SSAODebugSettings& debug = frame.debug;

  const int samples = AoKernel::clampSampleCount(settings.ambientOcclusionSamples);
  // Compares with the clamped count, because an out-of-range setting would otherwise never match
  // the kernel size and force a rebuild every frame. The kernel is empty before the first render,
  // which differs from any positive count.
  if (static_cast<int>(m_kernel.size()) != samples || debug.kernelVersion != m_kernelVersion) {
    m_kernelVersion = debug.kernelVersion;
    m_kernel = m_kernelVersion == 1 ? AoKernel::makeHemisphereKernel(samples) : AoKernel::makeHemisphereKernelMt(samples);
  }
  // The kernel is sent as a uniform array with each draw, but the noise lives in a texture, so a
  // new version needs an upload. Version 1 selects the Rand variant, any other value the default
  // one.
  if (debug.noiseVersion != m_noiseVersion) {
    m_noiseVersion = debug.noiseVersion;
    m_noise = m_noiseVersion == 1 ? AoKernel::makeRotationNoiseRand() : AoKernel::makeRotationNoise();
    uploadNoise();
  }

  RenderStateScope states;

  beginTarget(states, m_occlusionTarget);

  // A spherical camera takes the world-space shader even when the debug switch is off.
  Shader* shader = (debug.worldSpaceShader || frame.isSphericalCamera) ? m_worldSpaceShader.get() : m_occlusionShader.get();
  m_lastOcclusionShader = shader;
  // Without a shader the target is still returned, and the blur steps then work on what
  // beginTarget left in it.
  if (shader != nullptr) {
    const glm::mat4 view = frame.camera.getViewMatrix();
    const glm::mat4 projection = frame.camera.getProjectionMatrix();
    shader->use();
    shader->setUniform("viewMatrix", view);
    // The 3 x 3 part drops the translation. It equals the inverse transpose needed for normals as
    // long as the view only rotates and translates.
    shader->setUniform("normalMatrix", glm::mat3(view));
    shader->setUniform("projMatrix", projection);
    shader->setUniform("projMatrixInverse", glm::inverse(projection));
    shader->setUniform("uIsOrtho",
                       static_cast<GLint>(frame.camera.getProjectionType() == quillo::cg::ProjectionType::Orthographic));
    // Sent as floats here but as integers in renderBlur. Each call must match the type the shader
    // declares, as OpenGL rejects a mismatch.
    shader->setUniform("width", static_cast<float>(m_occlusionTarget.getWidth()));
    shader->setUniform("height", static_cast<float>(m_occlusionTarget.getHeight()));
    shader->setUniform("power", settings.ambientOcclusionPower);
    shader->setUniform("radius", settings.ambientOcclusionRadius);
    // Array and count come from the same vector, so the shader is not told of more samples than
    // were sent.
    shader->setUniform("sampleKernel", m_kernel.data(), static_cast<GLsizei>(m_kernel.size()));
    shader->setUniform("numberOfSamples", static_cast<GLint>(m_kernel.size()));
    shader->setUniform("hemisphereOffset", settings.hemisphereOffset);
    // Point sampling keeps normals and positions from being averaged across object edges.
    shader->setTexture2D("uGBuffer1", m_gbufferColors.getTexture(0), 0, m_pointSampler);
    shader->setTexture2D("uGBuffer2", m_gbufferColors.getTexture(1), 1, m_pointSampler);
    shader->setTexture2D("uGBuffer4", m_gbufferColors.getTexture(2), 2, m_pointSampler);
    shader->setTexture2D("uGBufferDepth", m_gbufferDepth.getTexture(), 3, m_pointSampler);
    shader->setTexture2D("noiseTexture", m_noiseTexture.get(), 4, m_noiseSampler);
    FullscreenQuad::instance().render();
  }
  auto result = m_occlusionTarget.getColorBuffer(0);
  m_occlusionTarget.unbind();
  return result;
}

// Blurs along one axis: (0, 1) runs vertically, (1, 0) horizontally. Two such steps replace a
// square filter; at 4 taps per axis that is 8 reads instead of 16. The occlusion is sampled
// linearly, the normals and depth that guide the blur by point.
std::shared_ptr<RenderBufferHandle> AmbientOcclusionPass::renderBlur(const Texture* source,
                                                                     BufferedRenderTarget& destination,
                                                                     float directionX, float directionY) {
  RenderStateScope states;
  beginTarget(states, destination);
  if (m_blurShader != nullptr) {
    m_blurShader->use();
    m_blurShader->setTexture2D("SSAOTexture", source, 0, m_linearSampler);
    m_blurShader->setTexture2D("uGBuffer1", m_gbufferColors.getTexture(0), 1, m_pointSampler);
    m_blurShader->setTexture2D("uGBufferDepth", m_gbufferDepth.getTexture(), 2, m_pointSampler);
    m_blurShader->setUniform("width", static_cast<GLint>(destination.getWidth()));
    m_blurShader->setUniform("height", static_cast<GLint>(destination.getHeight()));
    m_blurShader->setUniform("direction", glm::vec2(directionX, directionY));
    FullscreenQuad::instance().render();
  }
  auto result = destination.getColorBuffer(0);
  destination.unbind();
  return result;
}

// Call after render, since the occlusion draw and both blur steps read these textures.
void AmbientOcclusionPass::releaseInputs() {
  m_gbufferColors.releaseTextures();
  m_gbufferDepth.releaseTexture();
}

std::shared_ptr<RenderBufferHandle> AmbientOcclusionPass::exportResult(std::shared_ptr<RenderBufferHandle> result) {
  const Texture* texture = result ? result->getTexture() : nullptr;
  // Covers both a null handle and a handle without a texture.
  if (texture == nullptr) {
    return {};
  }
  BufferedRenderTarget blit("ao-blit-brt", m_pool);
  // The target has the source's size, so the point-sampled blit copies texel for texel.
  if (!blit.initializeSingleColorBuffer(texture->getWidth(), texture->getHeight(), rgb8Format())) {
    return {};
  }
  RenderStateScope states;
  beginTarget(states, blit);
  std::shared_ptr<RenderBufferHandle> exported;
  if (m_blitShader != nullptr) {
    m_blitShader->use();
    m_blitShader->setUniform("uModelMatrix", glm::mat4(1.0f));
    m_blitShader->setTexture2D("uColorBuffer", texture, 0, m_pointSampler);
    FullscreenQuad::instance().render();
  }
  // The target is local to this call; the shared handle is what carries the buffer out to the
  // caller.
  exported = blit.getColorBuffer(0);
  blit.unbind();
  return exported;
}

void AmbientOcclusionPass::registerDebugBuffers(IDebugBufferRegistry& registry) {
  const DebugBufferDisplay display{{0, 0, 0, 3}, false};
  registry.add("SSAO::Hemisphere::Occlusion", m_occlusionTarget, 0, display);
  registry.add("SSAO::Hemisphere::Blur", m_pingPongTarget, 0, display);
  // This name must equal getOutputName(), because the selector looks the buffer up by it.
  registry.add("SSAO::Hemisphere::Final", m_finalTarget, 0, display);
}

}  // namespace pryden
