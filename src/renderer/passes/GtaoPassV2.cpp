/*
 * Draws ambient occlusion through four full-screen steps: occlusion from depth layers, a spatial
 * filter, a blend with history, and a final step with the albedo. Each of the first three returns
 * a buffer handle whose texture feeds the next step, while the G-buffer handles serve all four. A
 * counter per view picks both the sampling rotation and which temporal target is read and which is
 * written. `initialize` creates the shaders and noise and must come before `render`;
 * `setShaderFeatures` belongs after it, because `initialize` builds new mutators without passing
 * them those flags.
 */
#include "renderer/passes/GtaoPassV2.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "base/cg/Camera.h"
#include "settings/SSAODebugSettings.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/passes/AmbientOcclusionFrame.h"
#include "renderer/passes/DepthPeelGenerator.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/passes/detail/AoPassSupport.h"
#include "renderer/passes/detail/PostPassSupport.h"
#include "renderer/targets/IRenderResourceView.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

using ao_detail::beginTarget;
using ao_detail::defaultRenderSettings;
using ao_detail::rebuildOrWarn;

namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;
using quillo::gl::TextureFormat;

constexpr const char* kVertexFile = "data/fullscreen.vs";

TextureFormat format(GLenum internalFormat, GLenum pixelFormat, GLenum type) {
  return TextureFormat{GL_TEXTURE_2D, false, internalFormat, pixelFormat, type, false, false};
}

float orthoFlag(const quillo::cg::Camera& camera) {
  return camera.getProjectionType() == quillo::cg::ProjectionType::Orthographic ? 1.0f : 0.0f;
}

// In C++ `%` keeps the sign of the dividend, so -3 % 4 is -3 and adding the divisor gives 1.
// `makeNoise` needs this for `j - i`, which goes down to -3. The divisor must be positive.
std::int32_t nonNegativeModulo(std::int32_t value, std::int32_t divisor) {
  const std::int32_t r = value % divisor;
  return r < 0 ? r + divisor : r;
}

}  // namespace

// Red holds a direction step from 0 to 15 and green an offset step from 0 to 3, scaled by 255/16
// and 255/4 to spread over a byte. For i = 1, j = 2 the direction is 12 + 1 = 13, stored as
// trunc(207.19) = 207, and the offset is 1, stored as trunc(63.75) = 63, at bytes 12 and 13. The
// largest results are 239 and 191, so the casts cannot overflow.
std::array<std::uint8_t, 32> GTAO_PassV2::makeNoise() {
  std::array<std::uint8_t, 32> texels{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // The first term moves in steps of 4 along the row and the second adds the row index, so the
      // 16 texels get 16 different directions.
      const std::int32_t direction = nonNegativeModulo((i + j) * 4, 16) + nonNegativeModulo(i, 4);
      const std::int32_t offset = nonNegativeModulo(j - i, 4);
      texels[static_cast<std::size_t>((i * 4 + j) * 2)] = static_cast<std::uint8_t>(std::trunc(direction * 15.9375));
      texels[static_cast<std::size_t>((i * 4 + j) * 2 + 1)] = static_cast<std::uint8_t>(std::trunc(offset * 63.75));
    }
  }
  return texels;
}

// Takes the shared pool, which must already exist because its pointer is dereferenced here.
GTAO_PassV2::GTAO_PassV2(IRenderResultProducer& gbuffer, const IRenderResourceView* previousDepth)
    : GTAO_PassV2(gbuffer, previousDepth, *RenderBufferPool::instance()) {}

// Registers for the attachments the steps sample: occlusion reads 1 and 2, both denoise steps read
// 2, and the final step reads 0.
GTAO_PassV2::GTAO_PassV2(IRenderResultProducer& gbuffer, const IRenderResourceView* previousDepth, RenderBufferPool& pool)
    : m_baseTarget("BaseAO", pool),
      m_spatialTarget("SpatialDenoiseAO", pool),
      m_temporalTargets{std::make_unique<BufferedRenderTarget>("TemporalDenoiseAO[0]", pool),
                        std::make_unique<BufferedRenderTarget>("TemporalDenoiseAO[1]", pool)},
      m_finalTarget("FinalAO", pool),
      m_previousDepth(previousDepth) {
  (void)gbuffer.registerColorConsumer(*this, m_gbufferColors, {0, 1, 2});
  (void)gbuffer.registerDepthConsumer(*this, m_gbufferDepth);
}

// The mutators hold raw pointers to the shaders, so they go first. Implicit destruction would run
// the other way round, since the class declares the shaders after the mutators.
GTAO_PassV2::~GTAO_PassV2() {
  m_compressedNormalsMutator.reset();
  m_mutator.reset();
  m_gbufferDepth.release();
  m_gbufferColors.release();
}

std::array<const Shader*, 4> GTAO_PassV2::getShaders() const {
  return {m_gtaoShader.get(), m_spatialShader.get(), m_temporalShader.get(), m_postProcessShader.get()};
}

// A target or noise texture that cannot be created is only logged, and the pass carries on without
// it. Calling this again replaces the shaders, mutators and noise.
void GTAO_PassV2::initialize(unsigned width, unsigned height, SamplerCache& samplerCache) {
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  bool isReady = m_baseTarget.initializeSingleColorBuffer(w, h, format(GL_RGBA16F, GL_RGBA, GL_FLOAT));
  // The call stands to the left of `&& isReady` so that an earlier failure cannot short-circuit it
  // away; each target still gets its own attempt.
  isReady = m_spatialTarget.initializeSingleColorBuffer(w, h, format(GL_RG8, GL_RG, GL_UNSIGNED_BYTE)) && isReady;
  for (auto& target : m_temporalTargets) {
    isReady = target->initializeSingleColorBuffer(w, h, format(GL_RG8, GL_RG, GL_UNSIGNED_BYTE)) && isReady;
    // These two carry history into later steps and frames, so their contents have to outlive the
    // step that wrote them.
    target->setAllColorRetained(true);
  }
  isReady = m_finalTarget.initializeSingleColorBuffer(w, h, format(GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE)) && isReady;
  if (!isReady) {
    LOG(WARNING) << "[GTAO] cannot set up the targets of " << w << " x " << h;
  }

  // The old mutators point at the shaders replaced below, so they are dropped before those
  // pointers dangle.
  m_compressedNormalsMutator.reset();
  m_mutator.reset();
  m_gtaoShader = Shader::createFromFiles("GTAO Shader", kVertexFile, "data/Passes/SSAO/gtao_2.fs", {}, {});
  m_spatialShader =
      Shader::createFromFiles("GTAO Spatial-Denoise Shader", kVertexFile, "data/Passes/SSAO/GTAO_SpatialDenoise.fs", {}, {});
  m_temporalShader = Shader::createFromFiles("GTAO Temporal-Denoise Shader", kVertexFile,
                                             "data/Passes/SSAO/GTAO_TemporalDenoise.fs", {}, {});
  m_postProcessShader =
      Shader::createFromFiles("GTAO AO-PostProcess Shader", kVertexFile, "data/Passes/SSAO/GTAO_PostProcess.fs", {}, {});
  // Must exist before the compile call below: its constructor writes the depth layer limit as a
  // macro, which the build then needs.
  m_mutator = std::make_unique<GTAO_ShaderMutator>(std::vector<Shader*>{
      m_gtaoShader.get(), m_spatialShader.get(), m_temporalShader.get(), m_postProcessShader.get()});
  m_compressedNormalsMutator = std::make_unique<CompressedNormalsShaderMutator>(std::vector<Shader*>{m_gtaoShader.get()});
  compileShaders();

  const std::array<std::uint8_t, 32> noise = makeNoise();
  m_noiseTexture.reset();
  // The noise rows are tightly packed, 4 texels of 2 bytes each. Unpack alignment is context-wide
  // GL state, so it goes back to 4, the GL default, for later uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  m_noiseTexture = Texture::create2dWithData(4, 4, noise.data(), format(GL_RG8, GL_RG, GL_UNSIGNED_BYTE));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (!m_noiseTexture) {
    LOG(WARNING) << "[GTAO] cannot create the 4 x 4 noise texture";
  }
  // Only a raw pointer is kept, so the sampler has to stay alive for as long as the pass draws.
  m_pointSampler = samplerCache.getSampler(samplers::clampToEdgeNearestPointSampler());
}

void GTAO_PassV2::compileShaders() {
  for (const Shader* shader : getShaders()) {
    // The pass owns these shaders as non-const objects and only `getShaders` hands them out as
    // const, so casting that away is allowed.
    rebuildOrWarn(const_cast<Shader*>(shader), "GTAO");
  }
}

// Both flags are set before a single rebuild. While the mutators are still null the flags are
// dropped, not remembered for later.
void GTAO_PassV2::setShaderFeatures(bool reverseZ, bool compressedNormals) {
  if (m_mutator) {
    m_mutator->setReverseZ(reverseZ);
  }
  if (m_compressedNormalsMutator) {
    m_compressedNormalsMutator->setCompressedNormals(compressedNormals);
  }
  compileShaders();
}

// Expects the full render size and does the halving itself, rounding down: a width of 1921 becomes
// 960. All five targets change together, because `renderSpatial` takes its texel size from the
// base target.
void GTAO_PassV2::resize(unsigned width, unsigned height) {
  const unsigned divisor = m_isHalfResolution == 1 ? 2u : 1u;
  const int w = static_cast<int>(width / divisor);
  const int h = static_cast<int>(height / divisor);
  for (BufferedRenderTarget* target : {&m_baseTarget, &m_spatialTarget, m_temporalTargets[0].get(),
                                       m_temporalTargets[1].get(), &m_finalTarget}) {
    (void)target->resize(w, h, 1);
  }
}

// A view that has not been drawn yet counts as 0, and asking does not add an entry for it.
std::int32_t GTAO_PassV2::getCounter(std::int32_t viewId) const {
  const auto found = m_counters.find(viewId);
  return found != m_counters.end() ? found->second : 0;
}

int GTAO_PassV2::getCurrentDestination() const {
  if (m_destination == nullptr) {
    return -1;
  }
  return m_destination == m_temporalTargets[0].get() ? 0 : 1;
}

// Zeroes both targets so that passes within one frame start with nothing left over from earlier
// frames. `glClear` obeys the scissor box and colour mask, so the full-screen state is applied
// before each clear.
void GTAO_PassV2::clearTemporalTargets() {
  RenderStateScope states;
  for (auto& target : m_temporalTargets) {
    target->bind();
    states.use(detail::fullscreenState(states.base(), *target));
    glUseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    target->unbind();
  }
}

// One pass is occlusion, spatial and temporal; the final step runs once afterwards on the last
// temporal result. Live accumulation does one pass per frame and builds on earlier frames, while
// the other mode runs `filterPasses` passes from a cleared history within this call. With zero
// passes the final target is not drawn.
void GTAO_PassV2::render(const AmbientOcclusionFrame& frame) {
  quillo::gl::DebugGroup group("GTAO");
  const shared::RenderSettings& settings = frame.renderSettings != nullptr ? *frame.renderSettings : defaultRenderSettings();
  const std::int32_t halfResolution = frame.debug.halfResolution ? 1 : 0;
  // All steps share one resolution, so a change of the switch has to resize the targets before the
  // first step draws.
  if (halfResolution != m_isHalfResolution) {
    m_isHalfResolution = halfResolution;
    resize(frame.view.width, frame.view.height);
  }

  const bool isAccumulating = settings.temporalFilterForLive && !frame.frame.isOutputRequested;
  // Each pass is a full set of screen passes: bound it against hostile settings.
  const std::int32_t filterPasses = std::clamp(settings.filterPasses, 0, 64);
  int passes = 1;
  // The first pass finds no history here. Later passes reproject from the pass before with the
  // same camera, so their previous view equals the current one.
  if (!isAccumulating) {
    m_previousView = frame.camera.getViewMatrix();
    clearTemporalTargets();
    m_history = nullptr;
    m_hasPreviousView = false;
    passes = filterPasses;
  }
  // Dropping this flag is enough to make the next temporal step ignore its history; that step
  // raises it again once it has drawn.
  if (frame.frame.isHistoryReset) {
    m_hasPreviousView = false;
  }

  std::shared_ptr<RenderBufferHandle> temporal;
  for (int pass = 0; pass < passes; ++pass) {
    auto occlusion = renderOcclusion(frame, settings);
    auto spatial = renderSpatial(frame, occlusion ? occlusion->getTexture() : nullptr);
    // The handle is let go as soon as the spatial step has read it, not held until the pass ends.
    occlusion.reset();
    temporal = renderTemporal(frame, spatial ? spatial->getTexture() : nullptr, isAccumulating, filterPasses);
    const std::int32_t viewId = static_cast<std::int32_t>(frame.view.viewId);
    // Advances only after the three steps, because occlusion and temporal must see the same value.
    // The cycle length is even, so the target written at 5, index 0, is the one read at 0, and the
    // alternation survives the wrap.
    m_counters[viewId] = (getCounter(viewId) + 1) % 6;
  }
  m_lastPassCount = passes;
  if (passes > 0) {
    renderPostProcess(settings, temporal ? temporal->getTexture() : nullptr);
  }
}

// The depth layers are gathered before the target is bound, so any GL work the peel generator does
// is over when this step sets its own state.
std::shared_ptr<RenderBufferHandle> GTAO_PassV2::renderOcclusion(const AmbientOcclusionFrame& frame,
                                                                 const shared::RenderSettings& settings) {
  quillo::gl::DebugGroup group("Occlusion");
  // The lower bound of 1 keeps the range valid for `std::clamp`, which is undefined when the low
  // limit exceeds the high one. With 16 texture units the limit is 13 layers, on units 3 to 15.
  const std::int32_t maxLayers = m_mutator ? std::max(m_mutator->getMaxDepthLayers(), 1) : 1;
  const std::int32_t layerCount =
      settings.depthPeelsEnabled ? std::clamp(settings.depthLayers, 1, maxLayers) : 1;
  std::vector<const Texture*> layers;
  m_lastLayerRequests.clear();
  for (std::int32_t i = 0; i < layerCount; ++i) {
    // Back-face peeling interleaves the sides: indices 0, 1, 2, 3 ask for side 1 layer 0, side 2
    // layer 0, side 1 layer 1, side 2 layer 1. Without it they ask for side 1, layers 0 to 3.
    const bool isBack = settings.backfacePeelsEnabled && (i % 2) == 1;
    const DepthPeelRequest request{isBack ? 2 : 1, settings.backfacePeelsEnabled ? i / 2 : i, m_isHalfResolution,
                                   m_isHalfResolution == 1 ? 2 : 1};
    m_lastLayerRequests.push_back({request.side, request.layer, request.level, request.mode});
    const Texture* layer = frame.depthPeels != nullptr ? frame.depthPeels->getDepthPeel(frame.camera, request) : nullptr;
    if (layer == nullptr && i == 0 && m_isHalfResolution == 0) {
      layer = m_gbufferDepth.getTexture();  // no generator: the G-buffer depth is layer 0
    }
    // A layer that was not supplied is still added as null, so that index k here stays index k of
    // the sampler array.
    layers.push_back(layer);
  }

  RenderStateScope states;

  beginTarget(states, m_baseTarget);
  if (m_gtaoShader != nullptr) {
    const quillo::cg::Camera& camera = frame.camera;
    const std::int32_t c = getCounter(static_cast<std::int32_t>(frame.view.viewId));
    const glm::mat4 projection = camera.getProjectionMatrix();
    float falloffEnd = settings.falloffEnd;
    if (falloffEnd == settings.falloffStart || std::isnan(falloffEnd) || std::isnan(settings.falloffStart)) {
      falloffEnd += 0.000001f;
    }
    m_lastFalloffEnd = falloffEnd;
    Shader& shader = *m_gtaoShader;
    shader.use();
    shader.setUniform("uRadius", settings.ambientOcclusionRadius);
    shader.setUniform("uRadiusLimit", settings.radiusLimit);
    // Bounds the search cost per pixel however large the setting is, and keeps at least one step.
    shader.setUniform("uHorizonSearchSteps", static_cast<GLint>(std::clamp(settings.horizonSearchSteps, 1, 64)));
    shader.setUniform("uFalloffStart", settings.falloffStart);
    shader.setUniform("uFalloffEnd", falloffEnd);
    shader.setUniform("uModelMatrix", glm::mat4(1.0f));
    shader.setUniform("normalMatrix", glm::mat3(camera.getViewMatrix()));
    // The factor is 1/360, which turns degrees into a fraction of a full turn: at counter 1, 300
    // becomes about 0.833.
    shader.setUniform("sampleParams", glm::vec4(kRotations[static_cast<std::size_t>(c % 6)] * 0.0027777778f,
                                                kOffsets[static_cast<std::size_t>((c / 6) % 4)], 0.0f, 0.0f));
    // A size of 0 counts as 1 here, which avoids dividing by zero.
    shader.setUniform("invRes", glm::vec2(1.0f / static_cast<float>(std::max(m_baseTarget.getWidth(), 1)),
                                          1.0f / static_cast<float>(std::max(m_baseTarget.getHeight(), 1))));
    shader.setUniform("uIsOrtho", orthoFlag(camera));
    shader.setUniform("uProjection", projection);
    shader.setUniform("uInvProjection", glm::inverse(projection));
    shader.setTexture2D("uGBuffer1", m_gbufferColors.getTexture(1), 0, m_pointSampler);
    shader.setTexture2D("uGBuffer2", m_gbufferColors.getTexture(2), 1, m_pointSampler);
    shader.setTexture2D("noise", m_noiseTexture.get(), 2, m_pointSampler);
    shader.setUniform("uDepthLayerCount", static_cast<GLint>(layers.size()));
    for (std::size_t k = 0; k < layers.size(); ++k) {
      // The offset 3 has to agree with the 3 units `getMaxDepthLayers` subtracts; a further fixed
      // input would change both.
      shader.setTexture2D("uDepth[" + std::to_string(k) + "]", layers[k], static_cast<int>(3 + k), m_pointSampler);
    }
    FullscreenQuad::instance().render();
  }
  auto result = m_baseTarget.getColorBuffer(0);
  m_baseTarget.unbind();
  return result;
}

std::shared_ptr<RenderBufferHandle> GTAO_PassV2::renderSpatial(const AmbientOcclusionFrame& frame,
                                                               const Texture* occlusion) {
  quillo::gl::DebugGroup group("Spatial-Denoise");
  RenderStateScope states;
  beginTarget(states, m_spatialTarget);
  if (m_spatialShader != nullptr) {
    Shader& shader = *m_spatialShader;
    shader.use();
    shader.setTexture2D("gtao", occlusion, 0, m_pointSampler);
    shader.setTexture2D("uGBuffer2", m_gbufferColors.getTexture(2), 1, m_pointSampler);
    shader.setTexture2D("uGBufferDepth", m_gbufferDepth.getTexture(), 2, m_pointSampler);
    shader.setUniform("uModelMatrix", glm::mat4(1.0f));
    shader.setUniform("nearPlane", frame.camera.getNear());
    shader.setUniform("farPlane", frame.camera.getFar());
    shader.setUniform("invRes", glm::vec2(1.0f / static_cast<float>(std::max(m_baseTarget.getWidth(), 1)),
                                          1.0f / static_cast<float>(std::max(m_baseTarget.getHeight(), 1))));
    shader.setUniform("uIsOrtho", orthoFlag(frame.camera));
    FullscreenQuad::instance().render();
  }
  auto result = m_spatialTarget.getColorBuffer(0);
  m_spatialTarget.unbind();
  return result;
}

// Reads one temporal target and writes the other, since sampling the texture level being drawn to
// is undefined in GL. At counter 2 it reads index 0 and writes index 1; at 3 it reads 1 and writes
// 0.
std::shared_ptr<RenderBufferHandle> GTAO_PassV2::renderTemporal(const AmbientOcclusionFrame& frame,
                                                                const Texture* spatial, bool isAccumulating,
                                                                std::int32_t filterPasses) {
  quillo::gl::DebugGroup group("Temporal-Denoise");
  const std::int32_t c = getCounter(static_cast<std::int32_t>(frame.view.viewId));
  BufferedRenderTarget* history = m_temporalTargets[static_cast<std::size_t>(c % 2)].get();
  m_destination = m_temporalTargets[static_cast<std::size_t>(1 - (c % 2))].get();
  // The history of the first step (and after a reset) holds nothing to reproject.
  const bool hasHistory = m_hasPreviousView && m_history != nullptr;
  // Assigned only after the check above, which asks about the step before this one.
  m_history = history;

  RenderStateScope states;
  m_destination->bind();
  states.use(detail::fullscreenState(states.base(), *m_destination));
  if (m_temporalShader != nullptr) {
    const quillo::cg::Camera& camera = frame.camera;
    const glm::mat4 view = camera.getViewMatrix();
    const glm::mat4 projection = camera.getProjectionMatrix();
    Shader& shader = *m_temporalShader;
    shader.use();
    auto historyBuffer = history->getColorBuffer(0);
    if (historyBuffer && historyBuffer->getTexture() != nullptr) {
      shader.setTexture2D("historyBuffer", historyBuffer->getTexture(), 0, m_pointSampler);
    }
    // The value is 0 for a first step, after a reset and when the history buffer is missing.
    shader.setUniform("uHasHistory", static_cast<GLint>(hasHistory && historyBuffer != nullptr));
    shader.setTexture2D("currIteration", spatial, 1, m_pointSampler);
    shader.setTexture2D("uGBuffer2", m_gbufferColors.getTexture(2), 2, m_pointSampler);
    shader.setTexture2D("uGBufferDepth", m_gbufferDepth.getTexture(), 3, m_pointSampler);
    const Texture* previousDepth = m_gbufferDepth.getTexture();
    // Declared outside the block below so that the texture stays alive until the draw.
    std::shared_ptr<Texture> previousFrameDepth;
    // The depth has to match the time the history was made. Several passes within one frame share
    // the current depth; live accumulation, or a single pass, takes the previous frame's depth
    // when there is one.
    if ((isAccumulating || filterPasses < 2) && m_previousDepth != nullptr) {
      previousFrameDepth = m_previousDepth->getDepthTexture();
      if (previousFrameDepth) {
        previousDepth = previousFrameDepth.get();
      }
    }
    shader.setTexture2D("prevDepthBuffer", previousDepth, 4, m_pointSampler);
    shader.setUniform("uModelMatrix", glm::mat4(1.0f));
    shader.setUniform("matPrevViewInv", glm::inverse(m_previousView));
    shader.setUniform("matCurrViewInv", glm::inverse(view));
    shader.setUniform("matPrevView", m_previousView);
    shader.setUniform("matProj", projection);
    shader.setUniform("uInvProjection", glm::inverse(projection));
    FullscreenQuad::instance().render();
    // Stored after the uniforms that need the old view are set, and only when the step has drawn.
    m_previousView = view;
    m_hasPreviousView = true;
  }
  auto result = m_destination->getColorBuffer(0);
  m_destination->unbind();
  return result;
}

void GTAO_PassV2::renderPostProcess(const shared::RenderSettings& settings, const Texture* temporal) {
  quillo::gl::DebugGroup group("Post-Processing");
  RenderStateScope states;
  beginTarget(states, m_finalTarget);
  if (m_postProcessShader != nullptr) {
    Shader& shader = *m_postProcessShader;
    shader.use();
    shader.setUniform("uPower", settings.ambientOcclusionPower);
    shader.setUniform("uModelMatrix", glm::mat4(1.0f));
    shader.setTexture2D("gbufferAlbedo", m_gbufferColors.getTexture(0), 0, m_pointSampler);
    shader.setTexture2D("singleBounceAO", temporal, 1, m_pointSampler);
    FullscreenQuad::instance().render();
  }
  m_finalTarget.unbind();
}

// All four steps sample these textures, so call this only after the frame's `render`.
void GTAO_PassV2::releaseInputs() {
  m_gbufferColors.releaseTextures();
  m_gbufferDepth.releaseTexture();
}

void GTAO_PassV2::registerDebugBuffers(IDebugBufferRegistry& registry) {
  registry.add("SSAO::GTAO::Occlusion", m_baseTarget, 0, DebugBufferDisplay{});
  registry.add("SSAO::GTAO::Spatial-Denoise", m_spatialTarget, 0, DebugBufferDisplay{});
  registry.add("SSAO::GTAO::Temporal-Denoise[0]", *m_temporalTargets[0], 0, DebugBufferDisplay{});
  registry.add("SSAO::GTAO::Temporal-Denoise[1]", *m_temporalTargets[1], 0, DebugBufferDisplay{});
  // The destination flips between steps, so the texture is looked up at each call and not fixed at
  // registration. The lambda captures `this` and must not be called once the pass is gone.
  registry.addWithSetup("SSAO::GTAO::Temporal-Denoise Final", [this]() -> const Texture* {
    if (m_destination == nullptr) {
      return nullptr;
    }
    auto buffer = m_destination->getColorBuffer(0);
    return buffer ? buffer->getTexture() : nullptr;
  });
  registry.add("SSAO::GTAO::Final-AO", m_finalTarget, 0, DebugBufferDisplay{});
}

}  // namespace pryden
