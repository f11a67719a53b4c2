/*
 * Runs one full-screen pass that copies a result texture through the colour-correction shader into
 * a buffer of equal size and format. initialize has to come first, since it builds the shader and
 * fetches the samplers that the pass binds. apply then sizes the buffer, sets the profile, gamma
 * and correction uniforms, draws, and hands out the colour attachment. The correction uniforms are
 * written by a static function that works only on its arguments, so it can also fill a shader that
 * belongs to someone else.
 */
#include "renderer/output/RenderOutputColorTuner.h"

#include "gl/GL.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"

namespace pryden {

using quillo::gl::Shader;

RenderOutputColorTuner::RenderOutputColorTuner() : BufferedRenderTarget("RenderOutputColorTuner") {}

RenderOutputColorTuner::RenderOutputColorTuner(RenderBufferPool& pool)
    : BufferedRenderTarget("RenderOutputColorTuner", pool) {}

RenderOutputColorTuner::~RenderOutputColorTuner() = default;

void RenderOutputColorTuner::initialize(SamplerCache& samplerCache) {
  m_shader = Shader::createFromFiles("Color-Correction Export Shader", "data/fullscreen.vs",
                                     "data/ApplyColorCorrections.fs", {}, {});
  (void)rebuildShader(m_shader.get());
  // Source and target have the same size, so nearest sampling hands over each texel unblended. The
  // LUT gets a linear sampler so that values between two entries are interpolated.
  m_sampler = samplerCache.getSampler(samplers::clampToEdgeNearestPointSampler());
  m_lutSampler = samplerCache.getSampler(samplers::clampToEdgeLinearSampler());
}

void RenderOutputColorTuner::reloadShaders() {
  (void)rebuildShader(m_shader.get());
}

// The shader is destroyed, while the samplers are only forgotten because the cache owns them. The
// colour buffer of the base class is not touched here.
void RenderOutputColorTuner::release() {
  m_shader.reset();
  m_sampler = nullptr;
  m_lutSampler = nullptr;
}

std::shared_ptr<RenderBufferHandle> RenderOutputColorTuner::apply(std::shared_ptr<RenderBufferHandle> result,
                                                                  const OutputProfile& profile,
                                                                  const ColorCorrection& correction,
                                                                  const quillo::gl::Texture* gradingLut) {
  const quillo::gl::Texture* texture = result ? result->getTexture() : nullptr;
  if (texture == nullptr) {
    return result;
  }
  const quillo::gl::TextureFormat format = texture->getFormat();
  // A second 1920 x 1080 result in the same format reuses the buffer; a change to 1280 x 720 or to
  // another format allocates again. The attachment count is tested before front() is read.
  const bool hasBuffer = getWidth() == texture->getWidth() && getHeight() == texture->getHeight() &&
                         getColorAttachmentCount() == 1 && getColorFormats().front() == format;
  if (!hasBuffer && !initializeSingleColorBuffer(texture->getWidth(), texture->getHeight(), format)) {
    // If the buffer cannot be had, the uncorrected result is passed on, so the caller still has an
    // image to store.
    return result;
  }
  // The buffer stays attached between calls and is reused while size and format stay the same.
  setColorRetained(0, true);
  bind();
  RenderStateScope states;
  // Starts from the scope's base state and changes only the viewport, so that the quad covers the
  // whole target.
  RenderState tuned = states.base();
  tuned.viewport = {0, 0, texture->getWidth(), texture->getHeight()};
  states.use(tuned);
  if (m_shader) {
    m_shader->use();
    m_shader->setUniform("uOutputColorProfile", static_cast<GLint>(profile.colorProfile));
    m_shader->setUniform("uGamma", profile.gamma);
    // This takes texture units 1 and 2 and leaves unit 0 for the source colour bound next.
    setColorCorrectionUniforms(*m_shader, "uColorCorr", correction, gradingLut, m_lutSampler);
    m_shader->setTexture2D("uColorBuffer", texture, 0, m_sampler);
    FullscreenQuad::instance().render();
  }
  auto corrected = getColorBuffer(0);
  unbind();
  // Gives up this function's reference once the draw has been issued; the input lives on if
  // someone else still holds it.
  result.reset();
  return corrected;
}

void RenderOutputColorTuner::setColorCorrectionUniforms(Shader& shader, const std::string& name,
                                                        const ColorCorrection& correction,
                                                        const quillo::gl::Texture* gradingLut,
                                                        const quillo::gl::SamplerState* lutSampler) {
  // Neutral values are written first and overwritten further down. Uniforms keep their values in
  // the program between draws, so without this a blend factor or LUT choice from an earlier call
  // would stay in effect.
  shader.setUniform(name + ".enable", static_cast<GLint>(correction.enable ? 1 : 0));
  // The two LUT samplers keep separate units because GL rejects a draw in which samplers of
  // different types refer to the same unit.
  shader.setTexture3D("uColorGradingCubeLut", nullptr, 2, lutSampler);
  shader.setTexture2D("uColorGradingLut", nullptr, 1, lutSampler);
  shader.setUniform(name + ".uUseColorGradingLut", 0.0f);
  shader.setUniform(name + ".blendFactor", 0.0f);
  if (!correction.enable) {
    return;
  }
  shader.setUniform(name + ".blendFactor", correction.blendFactor);
  // The setting is centred on 0 and the uniform on 1: a setting of 0 is sent as 1.0, -1 as 0.0 and
  // 0.5 as 1.5.
  shader.setUniform(name + ".saturation", correction.saturation + 1.0f);
  shader.setUniform(name + ".brightness", correction.brightness);
  shader.setUniform(name + ".contrast", correction.contrast);
  shader.setUniform(name + ".gamma", correction.gamma);
  shader.setUniform(name + ".useRedChannel", correction.viewRed ? 1.0f : 0.0f);
  shader.setUniform(name + ".useGreenChannel", correction.viewGreen ? 1.0f : 0.0f);
  shader.setUniform(name + ".useBlueChannel", correction.viewBlue ? 1.0f : 0.0f);
  shader.setUniform(name + ".invert", static_cast<GLint>(correction.viewInvert ? 1 : 0));
  shader.setUniform(name + ".uUseColorGradingLut", 0.0f);
  if (correction.curveLutHref.empty() || gradingLut == nullptr) {
    return;
  }
  // The selector is 1.0 for a 2D LUT and 2.0 for a 3D one. A 256 x 16 strip has depth 1 and goes
  // to unit 1 with width 256; a 32 x 32 x 32 cube goes to unit 2 with width 32.
  if (gradingLut->getDepth() <= 1) {
    shader.setUniform(name + ".uUseColorGradingLut", 1.0f);
    shader.setUniform("uColorGradingLutWidth", static_cast<float>(gradingLut->getWidth()));
    shader.setTexture2D("uColorGradingLut", gradingLut, 1, lutSampler);
  } else {
    shader.setUniform(name + ".uUseColorGradingLut", 2.0f);
    shader.setUniform("uColorGradingLutWidth", static_cast<float>(gradingLut->getWidth()));
    shader.setTexture3D("uColorGradingCubeLut", gradingLut, 2, lutSampler);
  }
}

}  // namespace pryden
