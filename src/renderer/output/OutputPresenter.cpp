/*
 * Draws a finished texture into the window, after optionally mixing it with an earlier frame. The
 * merger decides first which texture is shown; the presenter then binds framebuffer 0, clears it,
 * brings the shader defines up to date and draws a fullscreen quad. Defines are compared with the
 * last applied values, so a rebuild happens just on a change. Both classes need initialize before
 * they can draw, because it creates their shaders and takes their samplers.
 */
#include "renderer/output/OutputPresenter.h"

#include <cmath>

#include "settings/RenderDebugSettings.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/output/RenderOutputColorTuner.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

using quillo::gl::Shader;

// The build result is dropped, so callers get no sign of a failed build.
void rebuild(Shader* shader) { (void)rebuildShader(shader); }

}  // namespace

OutputMerger::OutputMerger() : m_blendBuffer("Output Merger Blend Buffer"), m_copyBuffer("Output Merger Copy Buffer") {}

OutputMerger::~OutputMerger() = default;

void OutputMerger::initialize(SamplerCache& samplerCache) {
  m_sampler = samplerCache.getSampler(samplers::clampToEdgeNearestPointSampler());
  m_copyShader = Shader::createFromFiles("Output Merger Copy Shader", "data/fullscreen.vs", "data/fullscreen.fs", {}, {});
  m_blendShader =
      Shader::createFromFiles("Output Merger Blend Shader", "data/fullscreen.vs", "data/TextureBlend.fs", {}, {});
  rebuild(m_copyShader.get());
  rebuild(m_blendShader.get());
}

// Blending reads one buffer and writes the other, so a single live buffer is not enough.
bool OutputMerger::isReady() const { return m_blendBuffer.getId() != 0 && m_copyBuffer.getId() != 0; }

// Afterwards isReady is expected to fail, which makes the next blendable frame take the copy path
// and start a new fade.
void OutputMerger::reset() {
  m_blendBuffer.destroy();
  m_copyBuffer.destroy();
}

void OutputMerger::copy(const quillo::gl::Texture& texture) {
  const auto copied = m_copyBuffer.getColorTexture(0);
  // A new size or format rebuilds both buffers together, so the later blend draws at the same size
  // as the copy it reads.
  if (!copied || copied->getFormat() != texture.getFormat() || copied->getWidth() != texture.getWidth() ||
      copied->getHeight() != texture.getHeight()) {
    reset();
    (void)m_blendBuffer.initializeSingleColorBuffer(texture.getWidth(), texture.getHeight(), texture.getFormat());
    (void)m_copyBuffer.initializeSingleColorBuffer(texture.getWidth(), texture.getHeight(), texture.getFormat());
  }
  RenderStateScope states;
  RenderState copy = states.base();
  copy.viewport = {0, 0, m_copyBuffer.getWidth(), m_copyBuffer.getHeight()};
  states.use(copy);
  m_copyBuffer.bind();
  if (m_copyShader) {
    m_copyShader->use();
    m_copyShader->setTexture2D("uColorBuffer", &texture, 0, m_sampler);
    FullscreenQuad::instance().render();
  }
  m_copyBuffer.unbind();
}

void OutputMerger::blend(const quillo::gl::Texture& texture, const PresentFrameInfo& frameInfo) {
  if (!frameInfo.blendFrames) {
    return;
  }
  RenderStateScope states;
  RenderState blended = states.base();
  blended.viewport = {0, 0, m_blendBuffer.getWidth(), m_blendBuffer.getHeight()};
  states.use(blended);
  m_blendBuffer.bind();
  if (m_blendShader) {
    m_blendShader->use();
    // The copy stays untouched during the fade: each step mixes the same starting frame with the
    // newest one, and the result goes to a separate buffer, so no texture is read while being
    // written.
    m_blendShader->setTexture2D("uInputTextureA", m_copyBuffer.getColorTexture(0).get(), 0, m_sampler);
    m_blendShader->setTexture2D("uInputTextureB", &texture, 1, m_sampler);
    // Index 0 gives weight 0.125, index 3 gives 0.5 and index 7 gives 1.0.
    m_blendShader->setUniform("uWeight", static_cast<float>(frameInfo.blendIndex + 1) * 0.125f);
    FullscreenQuad::instance().render();
  }
  m_blendBuffer.unbind();
}

OutputPresenter::OutputPresenter() = default;

OutputPresenter::~OutputPresenter() = default;

void OutputPresenter::initialize(SamplerCache& samplerCache) {
  m_sampler = samplerCache.getSampler(samplers::clampToEdgeNearestPointSampler());
  m_lutSampler = samplerCache.getSampler(samplers::clampToEdgeLinearSampler());
  (void)m_healthChecker.initialize(m_sampler);
  // The define set holds plain pointers to shaders, so it must forget the old one before the
  // assignment below destroys it on a repeated initialize.
  m_defines.clearRegistrations();
  m_shader = Shader::createFromFiles("FullScreenShader", "data/fullscreen.vs", "data/OutputPresenter.fs", {}, {});
  m_defines.addShader(m_shader.get());
  m_defines.setDefinition("SWIZZLE_DEST", "rgba");
  m_defines.setDefinition("SWIZZLE_SRC", "rgba");
  m_defines.apply();
  rebuild(m_shader.get());
  // The build just above is not counted; the counter covers later rebuilds.
  m_recompileCount = 0;
  m_merger.initialize(samplerCache);
}

OutputProfile OutputPresenter::selectOutputProfile(const shared::RenderSettings& settings, bool isFinalImage) {
  if (!isFinalImage) {
    return OutputProfile{2, 1.0f};
  }
  // The preview switch replaces the profile alone; the gamma still comes from the settings.
  return OutputProfile{settings.applyPreviewGamma ? 1 : settings.outputColorProfile, settings.outputGamma};
}

void OutputPresenter::present(const OutputRectangle& rectangle, const quillo::gl::Texture& texture,
                              const RenderOperationContext& operation, const OutputProfile& profile,
                              RenderDebugSettings& debug, quillo::gl::TextureNanInfStats* nanInfStats) {
  present(rectangle, texture, operation.toPresentOperation(), profile, debug, nanInfStats);
}

void OutputPresenter::present(const OutputRectangle& rectangle, const quillo::gl::Texture& texture,
                              const PresentOperation& operation, const OutputProfile& profile,
                              RenderDebugSettings& debug, quillo::gl::TextureNanInfStats* nanInfStats) {
  const quillo::gl::Texture* shown = &texture;
  // Declared outside the block so that the blended texture stays owned until the draw at the end,
  // where `shown` may point at it.
  std::shared_ptr<quillo::gl::Texture> blended;
  {
    quillo::gl::DebugGroup group("Merge FB Texture");
    const bool canBlend = operation.renderSettings != nullptr && operation.renderSettings->volumetricsEnabled;
    const PresentFrameInfo& frame = operation.frameInfo;
    // Leaving live result mode, or losing the scene settings or volumetrics, drops both buffers,
    // so a stale frame can't be mixed in when blending resumes.
    if (frame.renderMode != 3 || !frame.live || !canBlend) {
      m_merger.reset();
    } else if (frame.blendIndex >= 0 && m_merger.isReady()) {
      // Index 8 passes the outer test but not this one: the new frame is shown directly and the
      // buffers are kept. The same holds while blendFrames is off.
      if (frame.blendFrames && frame.blendIndex <= 7) {
        m_merger.blend(texture, frame);
        blended = m_merger.getResult();
        if (blended) {
          shown = blended.get();
        }
      }
    } else {
      // Reached with index -1, and also with a higher index when the buffers don't exist yet. The
      // frame becomes the start of the fade and is itself shown unmixed.
      m_merger.copy(texture);
    }
  }
  quillo::gl::DebugGroup group("Present FB Texture");
  // The scan covers the texture that is really shown, so a blended frame is checked after mixing.
  if (debug.detectNanInfInOutput && nanInfStats != nullptr) {
    *nanInfStats = m_healthChecker.checkTextureForNanInf(shown);
  }
  // The window's own framebuffer is the target here.
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  if (bound != 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  RenderStateScope states;
  RenderState presented = states.base();
  // The absolute differences keep width and height non-negative, since glViewport rejects negative
  // sizes.
  presented.viewport = {static_cast<GLint>(rectangle.x0), static_cast<GLint>(rectangle.y0),
                        static_cast<GLsizei>(std::fabs(rectangle.x1 - rectangle.x0)),
                        static_cast<GLsizei>(std::fabs(rectangle.y1 - rectangle.y0))};
  // glClear obeys the depth mask, so without depth writes the depth part of the clear below would
  // do nothing.
  presented.isDepthWrite = true;
  for (auto& blend : presented.blend) {
    blend.isEnabled = false;
  }
  states.use(presented);
  glUseProgram(0);
  const float background = debug.debugWindowBackground ? 0.2f : 0.0f;
  glClearColor(background, background, background, background);
  // A clear is not confined to the viewport, so the window area around the rectangle is filled as
  // well.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Must run before the shader is put in use and its uniforms are set: a rebuild replaces the
  // program, and linking resets uniform values.
  updateDefines(operation.clip, debug);

  if (!m_shader) {
    return;
  }
  m_shader->use();
  m_shader->setUniform("uOutputColorProfile", static_cast<GLint>(profile.colorProfile));
  m_shader->setUniform("uGamma", profile.gamma);
  if (operation.renderSettings != nullptr) {
    RenderOutputColorTuner::setColorCorrectionUniforms(*m_shader, "uColorCorr",
                                                       ColorCorrection::fromRenderSettings(*operation.renderSettings),
                                                       operation.gradingLut, m_lutSampler);
  }
  // After updateDefines an enabled applied clip equals the operation's clip, so these uniforms
  // agree with the compiled APPLY_CLIP value.
  if (m_appliedClip.isEnabled) {
    m_shader->setUniform("uClipOffset", glm::vec2(m_appliedClip.offset[0], m_appliedClip.offset[1]));
    m_shader->setUniform("uClipScale", glm::vec2(m_appliedClip.scale[0], m_appliedClip.scale[1]));
  }
  m_shader->setTexture2D("uColorBuffer", shown, 0, m_sampler);
  FullscreenQuad::instance().render();
}

bool OutputPresenter::updateDefines(const PresentClip& clip, RenderDebugSettings& debug) {
  bool isRecompileDue = false;
  std::string swizzle = "rgba";
  if (debug.selectedFramebuffer >= 0 &&
      static_cast<std::size_t>(debug.selectedFramebuffer) < debug.framebufferNames.size()) {
    // Selectors {2, 1, 0, 3} give "bgra", and {0, 0, 0, 3} shows red as grey. Without a valid
    // buffer selection the string stays "rgba", which also undoes an earlier remap.
    const auto& selectors = debug.channelSwizzle(debug.framebufferNames[static_cast<std::size_t>(debug.selectedFramebuffer)]);
    for (std::size_t k = 0; k < 4; ++k) {
      // Selectors outside 0..3 show their channel unchanged.
      const std::int32_t selector = selectors[k];
      swizzle[k] = "rgba"[selector >= 0 && selector <= 3 ? selector : static_cast<std::int32_t>(k)];
    }
  }
  if (swizzle != m_appliedSwizzle) {
    m_defines.setDefinition("SWIZZLE_SRC", swizzle);
    m_appliedSwizzle = swizzle;
    isRecompileDue = true;
  }
  if (debug.visualizeBufferNanInf != m_appliedNanInfOverlay) {
    m_appliedNanInfOverlay = debug.visualizeBufferNanInf;
    m_defines.setDefinition("NAN_INF_OVERLAY", m_appliedNanInfOverlay ? "1" : "0");
    isRecompileDue = true;
  }
  // Offset and scale count just while the clip is enabled, so changes to a disabled clip cost no
  // rebuild. An enabled clip that moves must be recorded too, because present takes its uniforms
  // from m_appliedClip.
  const bool isClipChanged = clip.isEnabled != m_appliedClip.isEnabled ||
                             (clip.isEnabled && (clip.offset != m_appliedClip.offset || clip.scale != m_appliedClip.scale));
  if (isClipChanged) {
    m_defines.setDefinition("APPLY_CLIP", clip.isEnabled ? "1" : "0");
    m_appliedClip = clip;
    isRecompileDue = true;
  }
  if (isRecompileDue) {
    reloadShaders();
  }
  return isRecompileDue;
}

void OutputPresenter::reloadShaders() {
  // The definitions have to reach the registered shader before it is rebuilt, or the build would
  // use the old values. The counter rises whether or not the build succeeds.
  m_defines.apply();
  rebuild(m_shader.get());
  ++m_recompileCount;
}

void OutputPresenter::release() {
  m_sampler = nullptr;
  m_lutSampler = nullptr;
  // Unregistering comes before the shader is destroyed, so the set never keeps a dangling pointer.
  m_defines.clearRegistrations();
  m_shader.reset();
  m_healthChecker.release();
}

}  // namespace pryden
