/*
 * Blurs a finished frame along its per-pixel motion in a chain of fullscreen draws: pack velocity
 * and depth, shrink the result to an eighth, gather it into one texel per blur tile, combine each
 * tile with its neighbours, then reconstruct the frame at full size. The constructor, resize and
 * render share one layout, so target sizes and shader parameters stay in step. Each draw returns a
 * shared buffer handle that later draws sample. The G-buffer velocity and depth arrive through
 * registrations made in the constructor. When the blur is off, a shader is not ready or the frame
 * is missing, the caller gets its input back.
 */
#include "renderer/passes/MotionBlurPass.h"

#include "base/cg/Camera.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SettingsRegistry.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/passes/detail/PostPassSupport.h"
#include "renderer/targets/IRenderResourceView.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;
using quillo::gl::TextureFormat;

constexpr const char* kTag = "MotionBlur";
// Used for the G-buffer registration and for the lookup in the transparent G-buffer alike, so both
// must keep their motion in this attachment.
constexpr std::uint8_t kVelocityAttachment = 6;
constexpr float kDepthFilterStrength = 5.0f;

// Indexed by the Target values, so the order here has to follow that enumeration.
constexpr const char* kTargetNames[MotionBlurPass::TargetCount] = {
    "MotionBlurVelocity",   "MotionBlur::Tile2",     "MotionBlur::Tile4", "MotionBlur::Tile8",
    "MotionBlur::TileSize", "MotionBlur::Neighbors", "MotionBlur::Final", "MotionBlurDebugOverlay"};

// Eight bits per channel, normalized to 0 to 1: signed or larger velocities have to be packed by
// the velocity shader, and the first halving unpacks them.
TextureFormat velocityFormat() { return TextureFormat{GL_TEXTURE_2D, false, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false}; }

glm::ivec2 targetSize(const MotionBlurLayout& layout, int target) {
  switch (target) {
    case MotionBlurPass::Tile2:
      return layout.halvingSize(1);
    case MotionBlurPass::Tile4:
      return layout.halvingSize(2);
    case MotionBlurPass::Tile8:
      return layout.halvingSize(3);
    case MotionBlurPass::TileSize:
    case MotionBlurPass::Neighbors:
      return layout.tileGridSize();
    // Velocity, Final and the debug overlay are drawn at the full render size.
    default:
      return layout.fullSize();
  }
}

glm::vec2 inverseSize(const Texture* texture) {
  if (texture == nullptr || texture->getWidth() <= 0 || texture->getHeight() <= 0) {
    // A zero texel size instead of a division by zero when the texture is missing or empty.
    return glm::vec2(0.0f);
  }
  return glm::vec2(1.0f / static_cast<float>(texture->getWidth()), 1.0f / static_cast<float>(texture->getHeight()));
}

const Texture* textureOf(const std::shared_ptr<RenderBufferHandle>& handle) {
  return handle ? handle->getTexture() : nullptr;
}

// The registered debug settings, or their defaults while none are registered.
std::shared_ptr<RenderDebugSettings> registeredDebugSettings() {
  // Built on the first call and kept for the life of the process, so calls without registered
  // settings share one instance.
  static const auto defaults = std::make_shared<RenderDebugSettings>();
  return SettingsRegistry::instance().get<RenderDebugSettings>(defaults);
}

}  // namespace

MotionBlurPass::MotionBlurPass(int width, int height, int strength, IRenderResultProducer& gbuffer,
                               SamplerCache& samplers)
    : MotionBlurPass(width, height, strength, gbuffer, samplers, detail::processPool("MotionBlurPass")) {}

MotionBlurPass::MotionBlurPass(int width, int height, int strength, IRenderResultProducer& gbuffer,
                               SamplerCache& samplers, RenderBufferPool& pool)
    : m_layout(MotionBlurLayout::make(width, height, strength)) {
  // The target objects must exist before initializeTargets runs, because it dereferences each of
  // them to allocate its colour buffer.
  for (int i = 0; i < TargetCount; ++i) {
    m_targets[i] = std::make_unique<BufferedRenderTarget>(kTargetNames[i], pool);
  }
  initializeTargets();
  (void)gbuffer.registerColorConsumer(*this, m_gbufferVelocity, {kVelocityAttachment}, true);
  (void)gbuffer.registerDepthConsumer(*this, m_gbufferDepth);

  const auto create = [](const char* name, const char* fragment) {
    return Shader::createFromFiles(name, "data/fullscreen.vs", fragment, {}, {});
  };
  m_velocityShader = create("Motion Blur::TileVelocity", "data/TileVelocity.fs");
  m_tileShader = create("Motion Blur::TileBlur10", "data/TileMax10.fs");
  m_halvingShader = create("Motion Blur::TileBlur4", "data/TileMax.fs");
  m_neighborShader = create("Motion Blur::TileNeighbor", "data/TileNeighborMax.fs");
  m_kinoMotionShader = create("Motion Blur::KinoMotion::Reconstruction", "data/KinoMotionReconstruction.fs");
  m_kineBlurShader = create("Motion Blur::KineBlur::Reconstruction", "data/KineBlurReconstruction.fs");
  // The velocity shader is left out here: it is built below, once the reverse-Z mutator is
  // attached to it.
  for (Shader* shader : {m_tileShader.get(), m_halvingShader.get(), m_neighborShader.get(), m_kinoMotionShader.get(),
                         m_kineBlurShader.get()}) {
    (void)detail::rebuildPostShader(shader, kTag);
  }
  // Holds a raw pointer to the velocity shader, so it has to be destroyed or reset before that
  // shader goes away.
  m_reverseZMutator = std::make_unique<ReverseZShaderMutator>(std::vector<Shader*>{m_velocityShader.get()});
  (void)detail::rebuildPostShader(m_velocityShader.get(), kTag);

  // Kept for the developer overlay, which draws with no buffer of its own.
  glCreateVertexArrays(1, &m_vertexArray);
  m_sampler = samplers.getSampler(samplers::clampToEdgeNearestPointSampler());
}

MotionBlurPass::~MotionBlurPass() {
  // Readers of the blurred frame are registered on this target and are detached while it still
  // exists.
  if (m_targets[Final]) {
    m_targets[Final]->unregisterAllColorConsumers();
  }
  // Reset first, while the velocity shader it points to is still alive.
  m_reverseZMutator.reset();
  if (m_vertexArray != 0) {
    glDeleteVertexArrays(1, &m_vertexArray);
  }
  m_gbufferVelocity.release();
  m_gbufferDepth.release();
  m_frontfaceDepth.release();
}

void MotionBlurPass::initializeTargets() {
  for (int i = 0; i < TargetCount; ++i) {
    const glm::ivec2 size = targetSize(m_layout, i);
    const TextureFormat format = i == Velocity ? velocityFormat() : defaultColorFormat();
    // A failed allocation is only logged and the loop goes on, so construction completes even when
    // a target has no buffer.
    if (!m_targets[i]->initializeSingleColorBuffer(size.x, size.y, format)) {
      LOG(WARNING) << "[" << kTag << "] cannot set up target \"" << kTargetNames[i] << "\" of " << size.x << " x "
                   << size.y;
    }
  }
}

void MotionBlurPass::resize(int width, int height, int strength) {
  const MotionBlurLayout layout = MotionBlurLayout::make(width, height, strength);
  // Compares the normalized strength, not the requested one: going from 0 to 1 at the same size
  // changes nothing and keeps the buffers.
  if (layout.strength == m_layout.strength && width == m_layout.width && height == m_layout.height) {
    return;
  }
  m_layout = layout;
  for (int i = 0; i < TargetCount; ++i) {
    // Sizes come from the new layout, so m_layout must be replaced before this loop. Each target
    // keeps its present depth attachment.
    const glm::ivec2 size = targetSize(m_layout, i);
    (void)m_targets[i]->resize(size.x, size.y, m_targets[i]->getDepth());
  }
}

void MotionBlurPass::reloadShaders(bool reverseZ) {
  // The mutator is switched before the rebuild so that the velocity shader compiles with the new
  // depth convention.
  if (m_reverseZMutator) {
    m_reverseZMutator->setEnabled(reverseZ);
  }
  for (Shader* shader : {m_velocityShader.get(), m_tileShader.get(), m_halvingShader.get(), m_neighborShader.get(),
                         m_kinoMotionShader.get(), m_kineBlurShader.get()}) {
    (void)detail::rebuildPostShader(shader, kTag);
  }
}

void MotionBlurPass::releaseInputs() {
  // Lets go of the textures only; the registrations remain for the next frame, unlike in the
  // destructor, which gives them up with release.
  m_gbufferVelocity.releaseTextures();
  m_gbufferDepth.releaseTexture();
  m_frontfaceDepth.releaseTexture();
}

// Finishes a step whose target is bound and whose shader is in use with its uniforms set. The
// returned handle shares ownership of the colour buffer, so later steps can sample it after the
// target is unbound.
std::shared_ptr<RenderBufferHandle> MotionBlurPass::drawInto(BufferedRenderTarget& target) {
  FullscreenQuad::instance().render();
  auto result = target.getColorBuffer(0);
  target.unbind();
  return result;
}

// Draws the input into the given smaller target. The texel size is taken from the input rather
// than from the target, since the shader steps through the texture it reads.
std::shared_ptr<RenderBufferHandle> MotionBlurPass::halve(RenderStateScope& states,
                                                          const std::shared_ptr<RenderBufferHandle>& input,
                                                          Target target, bool applyMaxBlurRadius) {
  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), *m_targets[target]), *m_targets[target],
                                false);
  m_halvingShader->use();
  m_halvingShader->setTexture2D("uTileTexture", textureOf(input), 0, m_sampler);
  m_halvingShader->setUniform("uTileTexelSize", inverseSize(textureOf(input)));
  m_halvingShader->setUniform("uMaxBlurRadius", m_layout.maxBlurRadius);
  // Set on every call because the three halvings share one program, which would otherwise keep the
  // value of the previous draw.
  m_halvingShader->setUniform("uApplyMaxBlurRadius", static_cast<GLint>(applyMaxBlurRadius ? 1 : 0));
  return drawInto(*m_targets[target]);
}

std::shared_ptr<RenderBufferHandle> MotionBlurPass::render(const shared::RenderSettings& settings,
                                                           const quillo::cg::Camera& camera, bool hasTransparency,
                                                           std::shared_ptr<RenderBufferHandle> input,
                                                           const IRenderResourceView* transparentGBuffer) {
  // The local shared pointer keeps the settings alive for the whole call, even if others are
  // registered meanwhile.
  const auto debug = registeredDebugSettings();
  return render(settings, *debug, camera, hasTransparency, std::move(input), transparentGBuffer);
}

std::shared_ptr<RenderBufferHandle> MotionBlurPass::render(const shared::RenderSettings& settings,
                                                           const RenderDebugSettings& debug,
                                                           const quillo::cg::Camera& camera, bool hasTransparency,
                                                           std::shared_ptr<RenderBufferHandle> input,
                                                           const IRenderResourceView* transparentGBuffer) {
  if (!settings.motionBlurEnabled) {
    // Returns the same handle without a copy, so a caller cannot assume that the result lives in
    // the Final target.
    return input;
  }
  // Zero selects the KinoMotion reconstruction, any other value KineBlur. Only the chosen one has
  // to be usable below.
  Shader* reconstruction = debug.motionBlurAlgorithm != 0 ? m_kineBlurShader.get() : m_kinoMotionShader.get();
  bool isReady = detail::isShaderUsable(reconstruction);
  for (const Shader* shader : {m_velocityShader.get(), m_halvingShader.get(), m_tileShader.get(),
                               m_neighborShader.get()}) {
    isReady = isReady && detail::isShaderUsable(shader);
  }
  // Checked before any target is bound, so a shader that failed to build costs the blur and not
  // the frame.
  if (!isReady) {
    LOG(WARNING) << "[" << kTag << "] a motion-blur shader is not ready; frame left unblurred";
    return input;
  }
  // A raw pointer into the input's buffer: input has to stay held until the final draw has sampled
  // it.
  const Texture* colour = textureOf(input);
  if (colour == nullptr) {
    LOG(WARNING) << "[" << kTag << "] no frame result to blur";
    return input;
  }
  quillo::gl::DebugGroup group("motion-blur");
  RenderStateScope states;

  // 1. Velocity and depth per pixel.
  BufferedRenderTarget& velocityTarget = *m_targets[Velocity];
  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), velocityTarget), velocityTarget, true);
  m_velocityShader->use();
  // The registration lists a single attachment, so it is read at index 0, not by its attachment
  // number.
  const Texture* motion = m_gbufferVelocity.getTexture(0);
  const glm::vec2 motionTexel = inverseSize(motion);
  m_velocityShader->setUniform("uVelocityScale", motionBlurVelocityScale(settings));
  // Packs the reciprocal size in xy and the size in zw: a 1920 x 1080 buffer gives (1/1920,
  // 1/1080, 1920, 1080), a missing one four zeros.
  m_velocityShader->setUniform("uVelocityTexelSize",
                               glm::vec4(motionTexel, motion != nullptr ? static_cast<float>(motion->getWidth()) : 0.0f,
                                         motion != nullptr ? static_cast<float>(motion->getHeight()) : 0.0f));
  m_velocityShader->setUniform("uCameraPlanes", glm::vec2(camera.getNear(), camera.getFar()));
  m_velocityShader->setUniform("uBlurRadius", m_layout.maxBlurRadius);
  m_velocityShader->setUniform("uRcpBlurRadius", 1.0f / m_layout.maxBlurRadius);
  m_velocityShader->setTexture2D("uVelocityBuffer", motion, 0, m_sampler);
  m_velocityShader->setTexture2D("uDepthBuffer", m_gbufferDepth.getTexture(), 1, m_sampler);
  m_velocityShader->setUniform("uHasTransparency", static_cast<GLint>(hasTransparency ? 1 : 0));
  m_velocityShader->setUniform(
      "uIsOrthographic",
      static_cast<GLint>(camera.getProjectionType() == quillo::cg::ProjectionType::Orthographic ? 1 : 0));
  // Units 2 and 3 are bound only for frames with transparency; uHasTransparency tells the shader
  // whether they count. Without a transparent G-buffer the velocity texture is null.
  if (hasTransparency) {
    const auto transparentMotion =
        transparentGBuffer != nullptr ? transparentGBuffer->getColorTexture(kVelocityAttachment) : nullptr;
    m_velocityShader->setTexture2D("uTransparentVelocity", transparentMotion.get(), 2, m_sampler);
    m_velocityShader->setTexture2D("uTransparentDepthBuffer", m_frontfaceDepth.getTexture(), 3, m_sampler);
  }
  // Kept until the end of the function: the first halving reads it, and so does the reconstruction
  // in step 5.
  auto velocity = drawInto(velocityTarget);

  // 2. Three halvings, the first turning the packed velocity into pixels.
  auto tile2 = halve(states, velocity, Tile2, true);
  // The values are already in pixels here, so the radius must not be applied again. At 1920 x 1080
  // the three results are 960 x 540, 480 x 270 and 240 x 135.
  auto tile4 = halve(states, tile2, Tile4, false);
  auto tile8 = halve(states, tile4, Tile8, false);

  // 3. One texel per tile.
  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), *m_targets[TileSize]),
                                *m_targets[TileSize], false);
  m_tileShader->use();
  m_tileShader->setTexture2D("uTileTexture", textureOf(tile8), 0, m_sampler);
  m_tileShader->setUniform("uTileTexelSize", inverseSize(textureOf(tile8)));
  // Offset and loop count describe the square of eighth-size texels under one tile, which is why
  // this step must read tile8 and no earlier halving.
  m_tileShader->setUniform("uTileMaxOffset", m_layout.tileMaxOffset());
  m_tileShader->setUniform("uTileMaxLoop", static_cast<GLint>(m_layout.tileMaxLoop()));
  auto tiles = drawInto(*m_targets[TileSize]);

  // 4. The 3 x 3 neighbourhood of each tile.
  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), *m_targets[Neighbors]),
                                *m_targets[Neighbors], false);
  m_neighborShader->use();
  m_neighborShader->setTexture2D("uTileTexture", textureOf(tiles), 0, m_sampler);
  // The step from one tile to the next, which the shader needs to reach the adjacent tiles.
  m_neighborShader->setUniform("uTexelSize", inverseSize(textureOf(tiles)));
  auto neighbors = drawInto(*m_targets[Neighbors]);

  // 5. The gather at full size.
  BufferedRenderTarget& finalTarget = *m_targets[Final];
  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), finalTarget), finalTarget, false);
  reconstruction->use();
  // Taken from the layout, not from the colour texture, so the input is expected to have the
  // render size. fullSize is at least 1 per side, which rules out a division by zero.
  reconstruction->setUniform("uColorTexelSize", glm::vec2(1.0f / static_cast<float>(m_layout.fullSize().x),
                                                          1.0f / static_cast<float>(m_layout.fullSize().y)));
  reconstruction->setTexture2D("uColorTexture", colour, 0, m_sampler);
  reconstruction->setTexture2D("uVelocityTexture", textureOf(velocity), 1, m_sampler);
  reconstruction->setUniform("uVelocityTexelSize", inverseSize(textureOf(velocity)));
  reconstruction->setTexture2D("uNeighborMaxTexture", textureOf(neighbors), 2, m_sampler);
  reconstruction->setUniform("uNeighborTexelSize", inverseSize(textureOf(neighbors)));
  reconstruction->setUniform("uMaxBlurRadius", m_layout.maxBlurRadius);
  // The uniform receives pairs, not the configured count: a setting of 10 arrives as 5, and 100 is
  // clamped to 64 and arrives as 32.
  reconstruction->setUniform("uLoopCount", static_cast<GLint>(motionBlurSamplePairs(debug.motionBlurLoopCount)));
  // Set for the KineBlur program alone; the other reconstruction gets no depth filter strength.
  if (reconstruction == m_kineBlurShader.get()) {
    reconstruction->setUniform("uDepthFilterStrength", kDepthFilterStrength);
  }
  auto result = drawInto(finalTarget);
  // Gives up this function's share of the source frame, which is possible only now that the last
  // draw reading colour has been issued.
  input.reset();
  return result;
}

}  // namespace pryden
