/*
 * Renders screen-space reflections in two stages that the caller runs in order.
 * renderReflectionTexture turns the G-buffer depth and the back-face depth into a mip chain
 * (buildDepthRange), then marches over it into the "ssrr" target. composeReflections later blurs
 * the lit image into a mip chain by bouncing between ping and pong (convolve), and blends the
 * reflections over attachment 1 of the output (compose). The stages share the G-buffer colours and
 * the march result, so releaseInputs belongs after the second one. Inputs or shaders that cannot
 * be used mostly lead to a warning and a skipped step.
 */
#include "renderer/passes/ScreenSpaceReflectionPass.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <glm/vec2.hpp>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/Framebuffer.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/passes/ScreenSpaceScene.h"
#include "renderer/passes/detail/AoPassSupport.h"
#include "renderer/passes/detail/PostPassSupport.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;
using quillo::gl::TextureFormat;

constexpr const char* kTag = "SSRR";

// Ping and pong need storage for their lower levels, because convolve attaches and draws those
// levels one by one.
TextureFormat mipmappedColorFormat() {
  TextureFormat format = defaultColorFormat();
  format.generateMipmaps = true;
  return format;
}

// Levels of a mip chain down to 1 x 1.
int fullChainLevelCount(int width, int height) {
  // The 1 in the maximum keeps the logarithm at zero or above for empty sizes, so the result is at
  // least 1. For 1920 x 1080, log2(1920) is about 10.9, which floors to 10 and gives 11 levels, 0
  // to 10.
  return static_cast<int>(std::floor(std::log2(static_cast<double>(std::max({width, height, 1}))))) + 1;
}

// Half the render size as the ping chain's base, never below one texel.
int halfSize(int size) { return std::max(1, static_cast<int>(static_cast<float>(size) * 0.5f)); }

// Falls back to the shared defaults when the scene carries no settings, so callers can read the
// reference without a null check.
const shared::RenderSettings& settingsOf(const ScreenSpaceScene& scene) {
  return scene.renderSettings != nullptr ? *scene.renderSettings : ao_detail::defaultRenderSettings();
}

// A null texture passes the name 0, which detaches whatever was on colour attachment 0. The change
// goes to the framebuffer by name and does not depend on which one is bound.
void attachLevel(const quillo::gl::Framebuffer& framebuffer, const Texture* texture, int level) {
  glNamedFramebufferTexture(framebuffer.getId(), GL_COLOR_ATTACHMENT0, texture != nullptr ? texture->getTextureId() : 0,
                            level);
}

// The size of what is attached to colour attachment 0 of a bound framebuffer (0 x 0 without).
std::pair<int, int> attachedSize(const quillo::gl::Framebuffer& framebuffer) {
  // A renderbuffer counts as nothing attached here, because the queries below work on texture
  // names only.
  GLint type = GL_NONE;
  glGetNamedFramebufferAttachmentParameteriv(framebuffer.getId(), GL_COLOR_ATTACHMENT0,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type != GL_TEXTURE) {
    return {0, 0};
  }
  GLint name = 0;
  GLint level = 0;
  glGetNamedFramebufferAttachmentParameteriv(framebuffer.getId(), GL_COLOR_ATTACHMENT0,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  // The attached level matters as well as the texture: with level 1 of a 1920 x 1080 texture
  // attached, the size to draw at is 960 x 540.
  glGetNamedFramebufferAttachmentParameteriv(framebuffer.getId(), GL_COLOR_ATTACHMENT0,
                                             GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
  GLint width = 0;
  GLint height = 0;
  glGetTextureLevelParameteriv(static_cast<GLuint>(name), level, GL_TEXTURE_WIDTH, &width);
  glGetTextureLevelParameteriv(static_cast<GLuint>(name), level, GL_TEXTURE_HEIGHT, &height);
  return {width, height};
}

}  // namespace

// Counts the levels below the full-size one, so it is one less than the full chain. For 1920 x
// 1080 the larger half is 960, log2 is about 9.9, and the result is 10: levels 1 to 10. A 1 x 1
// image gives log2(0.5) + 1 = 0, so there is nothing to blur, and an empty size returns before the
// logarithm of zero.
int ScreenSpaceReflectionPass::convolutionLevelCount(int width, int height) {
  const float largest = std::max(0.5f * static_cast<float>(width), 0.5f * static_cast<float>(height));
  if (largest <= 0.0f) {
    return 0;
  }
  return static_cast<int>(std::floor(std::log2(largest))) + 1;
}

// Gives the viewport of each blurred level by the same arithmetic as the loop in convolve, so the
// two must change together. For 5 x 3 there are two levels: 2.5 x 1.5 truncates to 2 x 1, and the
// next step gives 1 x 1, the shorter side being held at one texel.
std::vector<std::pair<int, int>> ScreenSpaceReflectionPass::convolutionLevelSizes(int width, int height) {
  std::vector<std::pair<int, int>> sizes;
  float b = static_cast<float>(width);
  float o = static_cast<float>(height);
  const int levels = convolutionLevelCount(width, height);
  for (int d = 1; d <= levels; ++d) {
    sizes.emplace_back(static_cast<int>(std::max(0.5f * b, 1.0f)), static_cast<int>(std::max(0.5f * o, 1.0f)));
    // Derived from the full size each time and truncated, which matches the rounding down of
    // OpenGL mip levels. A width of 5 gives 2 after the first level and 1 after the second.
    b = static_cast<float>(static_cast<int>(width * std::pow(0.5, d)));
    o = static_cast<float>(static_cast<int>(height * std::pow(0.5, d)));
  }
  return sizes;
}

// Read the product from right to left: project, halve x and y from -1..1 to -0.5..0.5, shift them
// to 0..1, then scale to pixels. The result is still homogeneous and needs the divide by w; only
// then does a point in the middle of a 1920 wide view land on x = 960. Depth passes through
// unscaled.
glm::mat4 ScreenSpaceReflectionPass::viewToPixelMatrix(const glm::mat4& projection, int width, int height) {
  const glm::mat4 toPixels = glm::scale(glm::mat4(1.0f), glm::vec3(static_cast<float>(width), static_cast<float>(height), 1.0f));
  const glm::mat4 shift = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f));
  const glm::mat4 halve = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 1.0f));
  return toPixels * shift * halve * projection;
}

// Delegates to the other constructor with the pool that detail::processPool returns, for callers
// that bring none of their own.
ScreenSpaceReflectionPass::ScreenSpaceReflectionPass(int width, int height, IRenderResultProducer& gbuffer,
                                                     IRenderResultProducer& backfaceDepth, SamplerCache& samplerCache)
    : ScreenSpaceReflectionPass(width, height, gbuffer, backfaceDepth, samplerCache,
                                detail::processPool("ScreenSpaceReflectionPass")) {}

// Registers for the G-buffer colours 0 to 5, its depth and the back-face depth, and also as a
// consumer of its own "ssrr" target, which is how compose gets at the march result later. A
// target, shader or depth chain that cannot be created does not stop construction; the drawing
// methods check for what they need.
ScreenSpaceReflectionPass::ScreenSpaceReflectionPass(int width, int height, IRenderResultProducer& gbuffer,
                                                     IRenderResultProducer& backfaceDepth, SamplerCache& samplerCache,
                                                     RenderBufferPool& pool)
    : m_ssrr("ssrr", pool),
      m_ping("ssrr ping", pool),
      m_pong("ssrr pong", pool),
      m_maxRayDistance(kMaxRayDistance),
      m_pixelStrideZCutoff(kPixelStrideZCutoff),
      m_pixelZSize(kPixelZSize) {
  (void)gbuffer.registerColorConsumer(*this, m_gbufferColors, {0, 1, 2, 3, 4, 5}, true);
  (void)gbuffer.registerDepthConsumer(*this, m_gbufferDepth, false);
  (void)m_ssrr.registerColorConsumer(*this, m_ssrrColor, {0}, true);
  (void)backfaceDepth.registerDepthConsumer(*this, m_backfaceDepth, false);
  // The chain of conditions stops at the first target that fails, so the ones after it are then
  // not set up. Ping has half the size of pong because its level d - 1 must match pong's level d:
  // for a width of 1920, ping level 0 and pong level 1 are both 960 wide.
  if (!m_ssrr.initializeSingleColorBuffer(width, height, defaultColorFormat()) ||
      !m_ping.initializeSingleColorBuffer(halfSize(width), halfSize(height), mipmappedColorFormat()) ||
      !m_pong.initializeSingleColorBuffer(width, height, mipmappedColorFormat())) {
    LOG(WARNING) << "[" << kTag << "] cannot set up the reflection targets of " << width << " x " << height;
  }
  m_blurShader = detail::createFullscreenShader("SSRR Blur Shader", "data/ssrr/ssrrBlur.fs", kTag);
  m_composeShader = detail::createFullscreenShader("SSRR Compose", "data/ssrr/ssrrCompose.fs", kTag);
  m_mainShader = Shader::createFromFiles("SSRR Main", "data/ssrr/ssrr.vs", "data/ssrr/ssrr.fs", {}, {});
  m_depthRangeShader = detail::createFullscreenShader("SSRR Depth Range", "data/ssrr/ssrrDepthRange.fs", kTag);
  m_depthRangeMipShader = detail::createFullscreenShader("SSRR Depth Range Mip", "data/ssrr/ssrrDepthRangeMip.fs", kTag);
  // The mutators are given raw pointers to shaders this pass owns, so the shaders must exist
  // before them and outlive them. The depth convention concerns the two programs that read the
  // G-buffer depth, while the normal encoding concerns the march alone. Both programs are rebuilt
  // once the mutators are in place.
  m_reverseZMutator =
      std::make_unique<ReverseZShaderMutator>(std::vector<Shader*>{m_mainShader.get(), m_depthRangeShader.get()});
  m_compressedNormalsMutator = std::make_unique<CompressedNormalsShaderMutator>(std::vector<Shader*>{m_mainShader.get()});
  (void)detail::rebuildPostShader(m_mainShader.get(), kTag);
  (void)detail::rebuildPostShader(m_depthRangeShader.get(), kTag);
  m_depthRangeFramebuffer = std::make_unique<quillo::gl::Framebuffer>();
  m_depthRangeFramebuffer->create();
  createDepthRangeTexture(width, height);
  m_nearestSampler = samplerCache.getSampler(samplers::clampToEdgeNearestPointSampler());
  m_trilinearSampler = samplerCache.getSampler(samplers::clampToEdgeTrilinearSampler());
  m_brdfSampler = samplerCache.getSampler(samplers::brdfLutSampler());
}

// The consumers of the pass's own targets are unregistered first. The mutators are reset
// explicitly so that they go while the shaders they point to still exist, whatever the order of
// the members, and the input handles are released last.
ScreenSpaceReflectionPass::~ScreenSpaceReflectionPass() {
  m_ssrr.unregisterAllColorConsumers();
  m_pong.unregisterAllColorConsumers();
  m_compressedNormalsMutator.reset();
  m_reverseZMutator.reset();
  m_gbufferColors.release();
  m_gbufferDepth.release();
  m_ssrrColor.release();
  m_backfaceDepth.release();
}

// Stops at the first target that refuses the size, so after a false result the earlier targets may
// already have the new size while the later ones keep the old one. The result is also false when
// there is no depth-range texture at the end.
bool ScreenSpaceReflectionPass::resize(int width, int height) {
  const auto resizeTarget = [](BufferedRenderTarget& target, int w, int h) {
    // An unchanged size is no failure.
    return (target.getWidth() == w && target.getHeight() == h) || target.resize(w, h, 0);
  };
  if (!resizeTarget(m_ssrr, width, height)) {
    return false;
  }
  if (!resizeTarget(m_ping, halfSize(width), halfSize(height))) {
    return false;
  }
  if (!resizeTarget(m_pong, width, height)) {
    return false;
  }
  // A missing texture is created again even when the size is unchanged, so an earlier failure gets
  // another attempt.
  if (m_depthRange == nullptr || m_depthRange->getWidth() != width || m_depthRange->getHeight() != height) {
    createDepthRangeTexture(width, height);
  }
  return m_depthRange != nullptr;
}

// The old texture goes first, so a failure or an empty size leaves a null pointer and not a chain
// of the wrong size. buildDepthRange answers null with 0 levels, which turns the march off.
void ScreenSpaceReflectionPass::createDepthRangeTexture(int width, int height) {
  m_depthRange.reset();
  if (width <= 0 || height <= 0) {
    return;
  }
  // Two 32-bit float channels per texel, with room for the lower levels that buildDepthRange
  // draws.
  const TextureFormat format{GL_TEXTURE_2D, true, GL_RG32F, GL_RG, GL_FLOAT, false, false};
  m_depthRange = Texture::create2d(width, height, format);
  if (m_depthRange != nullptr) {
    m_depthRange->setName("SSRR Depth Range");
  } else {
    LOG(WARNING) << "[" << kTag << "] cannot create the depth-range chain of " << width << " x " << height;
  }
}

// The switches are set before the rebuilds so that the programs are built with them. The depth
// convention is also kept in m_isReverseZ, because renderReflectionTexture must derive its
// projection from the same convention. Build failures are not reported to the caller; the drawing
// code tests the programs before it uses them.
void ScreenSpaceReflectionPass::reloadShaders(bool reverseZ, bool compressedNormals) {
  m_isReverseZ = reverseZ;
  if (m_reverseZMutator) {
    m_reverseZMutator->setEnabled(reverseZ);
  }
  if (m_compressedNormalsMutator) {
    m_compressedNormalsMutator->setCompressedNormals(compressedNormals);
  }
  (void)detail::rebuildPostShader(m_blurShader.get(), kTag);
  (void)detail::rebuildPostShader(m_mainShader.get(), kTag);
  (void)detail::rebuildPostShader(m_composeShader.get(), kTag);
  (void)detail::rebuildPostShader(m_depthRangeShader.get(), kTag);
  (void)detail::rebuildPostShader(m_depthRangeMipShader.get(), kTag);
}

// Draws level 0 from the two depth inputs and each further level from the one before it. Returns
// the number of levels drawn, which is what the march may read, or 0 without a texture, a depth
// input or a usable level 0 shader. The projection must follow the convention of the G-buffer
// depth, not necessarily that of the camera passed along.
int ScreenSpaceReflectionPass::buildDepthRange(const glm::mat4& projection, const quillo::cg::Camera& camera,
                                               int levels) {
  const Texture* depth = m_gbufferDepth.getTexture();
  if (m_depthRange == nullptr || depth == nullptr || !detail::isShaderUsable(m_depthRangeShader.get())) {
    return 0;
  }
  const int width = m_depthRange->getWidth();
  const int height = m_depthRange->getHeight();
  // The request is held to what the texture can have, for example 1 to 11 levels at 1920 x 1080.
  // Without the reduction shader the chain still works with its base level alone.
  levels = std::clamp(levels, 1, fullChainLevelCount(width, height));
  if (levels > 1 && !detail::isShaderUsable(m_depthRangeMipShader.get())) {
    levels = 1;
  }
  quillo::gl::DebugGroup group("SSRR Depth Range");
  const GLuint texture = m_depthRange->getTextureId();
  m_depthRangeFramebuffer->bind();
  glNamedFramebufferTexture(m_depthRangeFramebuffer->getId(), GL_COLOR_ATTACHMENT0, texture, 0);
  RenderStateScope states;
  RenderState chainLevel = states.base();
  chainLevel.viewport = {0, 0, width, height};
  states.use(chainLevel);
  Shader& shader = *m_depthRangeShader;
  shader.use();
  shader.setTexture2D("uGBufferDepth", depth, 0, m_nearestSampler);
  shader.setTexture2D("uBackfaceDepthTexture", m_backfaceDepth.getTexture(), 1, m_nearestSampler);
  shader.setUniform("uProjection", projection);
  // The march is given the same value for this setting, so both programs work with one number.
  shader.setUniform("uSsrrDdaSettings.pixelZSize", m_pixelZSize);
  shader.setUniform("uSsrrDdaSettings.projectionParams", glm::vec2(camera.getNear(), camera.getFar()));
  shader.setUniform("uSsrrDdaSettings.renderSize", glm::vec2(static_cast<float>(width), static_cast<float>(height)));
  FullscreenQuad::instance().render();
  if (levels > 1) {
    Shader& mip = *m_depthRangeMipShader;
    mip.use();
    mip.setTexture2D("uDepthRangeTexture", m_depthRange.get(), 0, m_nearestSampler);
    for (int level = 1; level < levels; ++level) {
      // The reduction reads only the previous level while it writes this one.
      glTextureParameteri(texture, GL_TEXTURE_BASE_LEVEL, level - 1);
      // With base and maximum level both at level - 1, sampling cannot reach the level being
      // written, which would be a feedback loop with undefined results. The texture stays bound
      // throughout; only the visible level moves.
      glTextureParameteri(texture, GL_TEXTURE_MAX_LEVEL, level - 1);
      glNamedFramebufferTexture(m_depthRangeFramebuffer->getId(), GL_COLOR_ATTACHMENT0, texture, level);
      // Level 3 of 1920 x 1080 is drawn at 240 x 135. In a long image the shorter side shifts down
      // to zero before the longer one reaches 1, as 256 >> 10 does for 1024 x 256, so it is held
      // at one texel.
      chainLevel.viewport = {0, 0, std::max(1, width >> level), std::max(1, height >> level)};
      states.use(chainLevel);
      FullscreenQuad::instance().render();
    }
  }
  // Opens the range again for the march, but only over the levels drawn in this call, so older
  // contents further down are out of reach.
  glTextureParameteri(texture, GL_TEXTURE_BASE_LEVEL, 0);
  glTextureParameteri(texture, GL_TEXTURE_MAX_LEVEL, levels - 1);
  // Detached so that the march can sample the texture while no framebuffer of this pass holds it.
  glNamedFramebufferTexture(m_depthRangeFramebuffer->getId(), GL_COLOR_ATTACHMENT0, 0, 0);
  m_depthRangeFramebuffer->unbind();
  return levels;
}

// Lets go of the textures borrowed from the producers and of the march result. compose still reads
// the G-buffer colours and that result, so call this after composeReflections.
void ScreenSpaceReflectionPass::releaseInputs() {
  m_backfaceDepth.releaseTexture();
  m_gbufferColors.releaseTextures();
  m_gbufferDepth.releaseTexture();
  m_ssrrColor.releaseTextures();
}

// Marches the reflections into the "ssrr" target for compose to read. The pyramid itself is not
// sampled: its presence only selects a full depth chain over a single level. Apart from the early
// return for a missing shader, the target is cleared even when no march follows, so an earlier
// frame's reflections do not show through.
void ScreenSpaceReflectionPass::renderReflectionTexture(const ScreenSpaceScene& scene, const quillo::cg::Camera& camera,
                                                        const Texture* hiZPyramid) {
  if (m_mainShader == nullptr) {
    LOG(WARNING) << "SSRR Pass: shader is nullptr!";
    return;
  }
  quillo::gl::DebugGroup group("SSRR render pass");
  RenderStateScope states;
  RenderState march = detail::fullscreenState(states.base());
  states.use(march);
  // The march rebuilds positions from the G-buffer depth and projects back into it: it needs the
  // projection of the depth's convention, whichever the camera holds outside the G-buffer pass
  // (the frame draws the G-buffer in reverse depth and keeps the camera conventional elsewhere).
  quillo::cg::Camera depthCamera = camera;
  // This is a local copy, so the caller's camera keeps its convention. The projection has to be
  // updated after the switch and before the matrix is read.
  depthCamera.setReverseDepth(m_isReverseZ);
  depthCamera.updateProjection();
  const glm::mat4 projection = depthCamera.getProjectionMatrix();
  const bool isMarching = detail::isShaderUsable(m_mainShader.get());
  const int wantedLevels = hiZPyramid != nullptr ? fullChainLevelCount(m_ssrr.getWidth(), m_ssrr.getHeight()) : 1;
  // Built before the reflection target is bound, because buildDepthRange binds a framebuffer of
  // its own and unbinds it at the end.
  const int chainLevels = isMarching ? buildDepthRange(projection, camera, wantedLevels) : 0;
  // Once while it lasts: the frame asks for every sample.
  if (isMarching && chainLevels == 0 && !m_hasWarnedOfNoChain) {
    LOG(WARNING) << "[" << kTag << "] no depth-range chain to march over (no depth input or its shaders do not build); "
                 << "no reflections until there is one";
  }
  // Falls back to false as soon as a chain exists, so a later loss is reported again.
  m_hasWarnedOfNoChain = isMarching && chainLevels == 0;
  m_ssrr.bind();
  // glClear obeys the depth write mask, so depth writes are switched on for the clear and the
  // march state is put back afterwards.
  RenderState cleared = march;
  cleared.isDepthWrite = true;
  states.use(cleared);
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  states.use(march);

  // Without a chain the cleared target is the result of this step.
  if (chainLevels > 0) {
    const shared::RenderSettings& settings = settingsOf(scene);
    const int width = m_ssrr.getWidth();
    const int height = m_ssrr.getHeight();
    Shader& shader = *m_mainShader;
    shader.use();
    shader.setUniform("uNearPlane", camera.getNear());
    shader.setUniform("uFarPlane", camera.getFar());
    shader.setUniform("uCameraPosition", camera.getPosition());
    shader.setUniform("uViewMatrix", camera.getViewMatrix());
    shader.setUniform("uViewTextureSpaceProjection", viewToPixelMatrix(projection, width, height));
    shader.setUniform("uProjection", projection);
    shader.setUniform("uInvProjection", glm::inverse(projection));
    // Texture units are assigned by hand in this draw: 0 to 5 for the G-buffer colours, 6 for its
    // depth, 7 for the material table and 9 for the depth chain. A new input needs a unit outside
    // these.
    for (std::uint8_t i = 0; i < 6; ++i) {
      shader.setTexture2D("uGBuffer" + std::to_string(i), m_gbufferColors.getTexture(i), i, m_nearestSampler);
    }
    shader.setTexture2D("uGBufferDepth", m_gbufferDepth.getTexture(), 6, m_nearestSampler);
    detail::bindMaterialLookupTable(shader, scene.materialLookupTable, 7, m_nearestSampler);
    // The chain is read texel by texel at explicit levels; the mipmapped sampler keeps every level
    // addressable.
    shader.setTexture2D("uDepthRangeTexture", m_depthRange.get(), 9, m_trilinearSampler);
    shader.setUniform("uDepthRangeLevelCount", static_cast<GLint>(chainLevels));
    // At least across the scene: the fixed distance is 2 m of a scene in centimetres, the host's
    // unit, which cut off nearly every ray (and faded the rest over that length).
    shader.setUniform("uSsrrDdaSettings.maxRayDistance", std::max(m_maxRayDistance, scene.sceneExtent));
    shader.setUniform("uSsrrDdaSettings.pixelStrideZCutoff", m_pixelStrideZCutoff);
    shader.setUniform("uSsrrDdaSettings.pixelZSize", m_pixelZSize);
    shader.setUniform("uSsrrDdaSettings.iterations", static_cast<float>(settings.reflectionIterations));
    shader.setUniform("uSsrrDdaSettings.pixelStride", settings.reflectionStride);
    shader.setUniform("uSsrrDdaSettings.binaryIterations", static_cast<float>(settings.reflectionBinarySteps));
    shader.setUniform("uSsrrDdaSettings.jitterFactor", settings.reflectionJitterFactor);
    shader.setUniform("uSsrrDdaSettings.projectionParams", glm::vec2(camera.getNear(), camera.getFar()));
    shader.setUniform("uSsrrDdaSettings.renderSize", glm::vec2(static_cast<float>(width), static_cast<float>(height)));
    shader.setUniform("uSsrrDdaSettings.invRenderSize",
                      glm::vec2(1.0f / static_cast<float>(std::max(width, 1)), 1.0f / static_cast<float>(std::max(height, 1))));
    shader.setUniform("uModelMatrix", glm::mat4(1.0f));
    march.viewport = {0, 0, width, height};
    states.use(march);
    FullscreenQuad::instance().render();
  }
  m_ssrr.unbind();
  // The depth inputs are needed only by the march, so they go back early. The G-buffer colours
  // stay for compose.
  m_backfaceDepth.releaseTexture();
  m_gbufferDepth.releaseTexture();
}

// Builds the blurred chain in pong. For each level d, a horizontal blur reads pong level d - 1
// into ping level d - 1, and a vertical blur reads that back into pong level d. Viewports and the
// level count come from the lit image, while the targets have the size given to resize, so the two
// sizes must agree.
void ScreenSpaceReflectionPass::convolve(const Texture& litImage) {
  const int width = litImage.getWidth();
  const int height = litImage.getHeight();
  m_lastBlurViewports.clear();
  m_pong.setAllColorRetained(true);
  quillo::gl::DebugGroup group("SSRR Convolution Blur");
  RenderStateScope states;
  RenderState blurred = detail::fullscreenState(states.base());
  states.use(blurred);
  m_ping.setAllColorRetained(true);

  m_pong.bind();
  const Texture* pong = m_pong.getColorBuffer(0) ? m_pong.getColorBuffer(0)->getTexture() : nullptr;
  // The loop below moves this attachment on to lower levels, so level 0 is set explicitly before
  // it is drawn.
  attachLevel(m_pong, pong, 0);
  // Level 0 of the chain takes the lit image texel for texel.
  if (pong == nullptr || !FullscreenQuad::copyTexels(litImage, *pong)) {
    // When the texel copy is not possible, the image is drawn into level 0 with a full-screen
    // quad.
    blurred.viewport = {0, 0, width, height};
    states.use(blurred);
    FullscreenQuad::instance().renderTexture(&litImage);
  }
  m_pong.unbind();

  const int levels = convolutionLevelCount(width, height);
  // Each blur reads one level of the chain by the texture unit's bilinear filtering: the sampler
  // must take the level from the shader's lod (a plain linear one reads level 0 only), and no
  // level it may read is attached while it reads (ping and pong take turns).
  if (levels > 0 && detail::isShaderUsable(m_blurShader.get()) && pong != nullptr) {
    Shader& blur = *m_blurShader;
    float b = static_cast<float>(width);
    float o = static_cast<float>(height);
    for (int d = 1; d <= levels; ++d) {
      // At 1920 x 1080 the first round draws 960 x 540. In the tenth, b and o are 3 and 2, and
      // both sides come out as 1. The lower bound of 1 matters for long images, whose shorter side
      // truncates to zero early.
      const int n = static_cast<int>(std::max(0.5f * b, 1.0f));
      const int p = static_cast<int>(std::max(0.5f * o, 1.0f));

      m_ping.bind();
      const Texture* ping = m_ping.getColorBuffer(0) ? m_ping.getColorBuffer(0)->getTexture() : nullptr;
      attachLevel(m_ping, ping, d - 1);
      blurred.viewport = {0, 0, n, p};
      states.use(blurred);
      blur.use();
      blur.setUniform("uTextureLod", static_cast<float>(std::max(d - 1, 0)));
      blur.setTexture2D("uImage", pong, 0, m_trilinearSampler);
      blur.setUniform("uBlurDirection", glm::vec2(1.0f, 0.0f));
      blur.setUniform("uInvSrcSize", glm::vec2(1.0f / b, 1.0f / o));
      FullscreenQuad::instance().render();
      m_ping.unbind();
      // Each level adds two equal entries, one per blur direction, so ten levels leave twenty
      // entries.
      m_lastBlurViewports.emplace_back(n, p);

      const float nextB = static_cast<float>(static_cast<int>(width * std::pow(0.5, d)));
      const float nextO = static_cast<float>(static_cast<int>(height * std::pow(0.5, d)));
      m_pong.bind();
      // Pong level d has the size just drawn into ping, so the viewport stays as it is.
      attachLevel(m_pong, pong, d);
      states.use(blurred);
      blur.use();
      // Ping starts at half size, so its level d - 1 holds the image meant for pong level d.
      blur.setUniform("uTextureLod", static_cast<float>(d - 1));
      blur.setTexture2D("uImage", ping, 0, m_trilinearSampler);
      blur.setUniform("uBlurDirection", glm::vec2(0.0f, 1.0f));
      blur.setUniform("uInvSrcSize", glm::vec2(1.0f / std::max(nextB, 1.0f), 1.0f / std::max(nextO, 1.0f)));
      FullscreenQuad::instance().render();
      m_pong.unbind();
      m_lastBlurViewports.emplace_back(n, p);
      b = nextB;
      o = nextO;
    }
  }
  // Ping is only scratch space and is given up here, while pong keeps the chain until compose has
  // read it.
  m_ping.dropAllColorAttachments(true);
}

// Runs the blur and the blend as separately timed steps, in this order because compose samples the
// chain that convolve leaves in pong. Without a lit image only the blur is skipped.
void ScreenSpaceReflectionPass::composeReflections(quillo::gl::Framebuffer& output,
                                                   const std::shared_ptr<RenderBufferHandle>& litImage,
                                                   const Texture* visibility, const quillo::cg::Camera& camera,
                                                   const Texture* brdfLut, const ScreenSpaceScene& scene,
                                                   const TimedStepRunner& runStep) {
  if (litImage && litImage->getTexture() != nullptr) {
    runTimedStep(runStep, "ssr convolution", [&]() { convolve(*litImage->getTexture()); });
  } else {
    LOG(WARNING) << "[" << kTag << "] no lit image to reflect; the convolution is skipped";
  }
  runTimedStep(runStep, "ssr compose", [&]() { compose(output, visibility, camera, brdfLut, scene); });
}

// Blends the march result, combined with the blurred chain, over attachment 1 of the output. It
// expects renderReflectionTexture to have run and the G-buffer colours to be still held. Pong's
// attachments are dropped on both ways out.
void ScreenSpaceReflectionPass::compose(quillo::gl::Framebuffer& output, const Texture* visibility,
                                        const quillo::cg::Camera& camera, const Texture* brdfLut,
                                        const ScreenSpaceScene& scene) {
  quillo::gl::DebugGroup group("SSRR Render Reflections");
  if (!detail::isShaderUsable(m_composeShader.get())) {
    LOG(WARNING) << "[" << kTag << "] the compose shader cannot draw; no reflections this frame";
    m_pong.dropAllColorAttachments(true);
    return;
  }
  const shared::RenderSettings& settings = settingsOf(scene);
  Shader& shader = *m_composeShader;
  shader.use();
  output.bind();
  // The reflections blend over the indirect specular light (attachment 1); the indirect diffuse
  // light in attachment 0 is the light composition's input: keep it.
  RenderStateScope states;
  RenderState composed = states.base();
  // The result is source times alpha plus destination times (1 - alpha): a reflection of 0.8 with
  // alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5.
  composed.blend[1] = {true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD,
                       GL_FUNC_ADD};
  composed.blend[0].isEnabled = false;
  // Turning blending off would not protect attachment 0, since the draw would then overwrite it;
  // the closed colour mask is what keeps its contents.
  composed.colorMask[0] = {false, false, false, false};
  // The viewport follows the texture attached to the output, which need not match this pass's
  // size. Without one it is 0 x 0 and the draw covers nothing.
  const auto [width, height] = attachedSize(output);
  composed.viewport = {0, 0, width, height};
  states.use(composed);

  detail::bindMaterialLookupTable(shader, scene.materialLookupTable, 0, m_nearestSampler);
  shader.setUniform("uCameraPosition", camera.getPosition());
  shader.setUniform("uViewMatrix", camera.getViewMatrix());
  shader.setUniform("uIsOrthographic",
                    static_cast<GLint>(camera.getProjectionType() == quillo::cg::ProjectionType::Orthographic ? 1 : 0));
  for (std::uint8_t i = 0; i < 6; ++i) {
    shader.setTexture2D("uGBuffer" + std::to_string(i), m_gbufferColors.getTexture(i), i + 1, m_nearestSampler);
  }
  shader.setTexture2D("uBrdfTexture", brdfLut, 7, m_brdfSampler);
  shader.setTexture2D("uReflectionBuffer", m_ssrrColor.getTexture(0), 8, m_nearestSampler);
  shader.setUniform("uSsrScreenEdgeFade", glm::vec2(settings.screenEdgeFadeStart, settings.screenEdgeFadeEnd));
  shader.setUniform("uSsrTravelFade", glm::vec2(settings.travelFadeStart, settings.travelFadeEnd));
  const std::shared_ptr<RenderBufferHandle> pongBuffer = m_pong.getColorBuffer(0);
  const Texture* convolution = pongBuffer ? pongBuffer->getTexture() : nullptr;
  // Units 0 to 8 are taken above. The visibility texture gets 10 when there is a chain and 9 when
  // there is none.
  int unit = 9;
  if (convolution != nullptr) {
    shader.setUniform("uConvolutionWidth", static_cast<float>(convolution->getWidth()));
    shader.setUniform("uConvolutionHeight", static_cast<float>(convolution->getHeight()));
    shader.setTextureTarget("uConvolutionTexture", convolution, convolution->getFormat().target, unit, m_trilinearSampler);
    ++unit;
  } else {
    // The program keeps uniform values between frames: a missing chain must read as missing.
    shader.setUniform("uConvolutionWidth", 0.0f);
    shader.setUniform("uConvolutionHeight", 0.0f);
  }
  if (visibility != nullptr) {
    shader.setTextureTarget("uVisibilityTexture", visibility, visibility->getFormat().target, unit, m_trilinearSampler);
  } else {
    // Binds no texture to the unit, so one left there by an earlier draw is not picked up; the
    // flag below tells the shader which case it is in.
    shader.setTexture("uVisibilityTexture", 0, GL_TEXTURE_2D, unit, m_trilinearSampler);
  }
  shader.setUniform("uHasVisibilityTexture", static_cast<GLint>(visibility != nullptr ? 1 : 0));
  FullscreenQuad::instance().render();

  // Opens the colour mask of attachment 0 again and turns blending off before the output is
  // unbound. A mask left closed would also block later clears of that attachment.
  RenderState finished = composed;
  finished.colorMask[0] = {true, true, true, true};
  for (auto& blend : finished.blend) {
    blend.isEnabled = false;
  }
  states.use(finished);
  output.unbind();
  m_pong.dropAllColorAttachments(true);
}

}  // namespace pryden
