/*
 * Sets up the renderer's off-screen targets and makes them reachable for the passes, the debug
 * view and the multi-pass output. The formats have to be chosen first, because initializeTargets
 * allocates the attachments from m_formats at the current m_width and m_height. The debug list is
 * rebuilt from scratch on every call, and getOutputBuffer later turns an index of that list into a
 * buffer. Targets are handed out as borrowed pointers to members, so they are valid only as long
 * as the renderer.
 */
#include "renderer/core/PrydenRenderer.h"

#include "settings/RenderDebugSettings.h"
#include "gl/Helper.h"
#include "logging/Log.h"
#include "renderer/common/SceneDrawable.h"
#include "renderer/core/DebugDefines.h"
#include "renderer/core/detail/RendererSupport.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/LightModel.h"
#include "renderer/lights/ShadowmapRendering.h"
#include "renderer/passes/BloomPass.h"
#include "renderer/passes/DepthOfFieldPass.h"
#include "renderer/passes/FxaaPass.h"
#include "renderer/passes/HiZPass.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/passes/SimpleFogPass.h"
#include "renderer/passes/ToneMappingPass.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/Light.h"

namespace pryden {

using renderer_detail::kTag;
using renderer_detail::registered;

namespace {

// Starts from the default colour format, so that every field other than the two set here keeps its
// default.
quillo::gl::TextureFormat makeFormat(GLenum internalFormat, GLenum pixelFormat) {
  quillo::gl::TextureFormat format = defaultColorFormat();
  format.internalFormat = internalFormat;
  format.pixelFormat = pixelFormat;
  return format;
}

}  // namespace

// Asks the driver by experiment: a throwaway 4 x 4 texture becomes the only attachment of a
// framebuffer, whose completeness is the answer. The direct state access calls leave the caller's
// texture and framebuffer bindings alone. Needs a current context.
bool PrydenRenderer::isColorRenderable(const quillo::gl::TextureFormat& format) {
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  // Immutable storage takes sized formats only, such as GL_RGB32F. With an unsized one the texture
  // would get no storage and the test would report false.
  glTextureStorage2D(texture, 1, format.internalFormat, 4, 4);
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  const bool isComplete =
      glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
  return isComplete;
}

// Fills m_formats, trying the three-channel float format before relying on it: OpenGL does not
// require GL_RGB32F to be usable as a colour attachment.
void PrydenRenderer::chooseTargetFormats() {
  m_formats.halfRgba = defaultColorFormat();
  m_formats.floatRgba = makeFormat(GL_RGBA32F, GL_RGBA);
  m_formats.floatRgb = makeFormat(GL_RGB32F, GL_RGB);
  if (!isColorRenderable(m_formats.floatRgb)) {
    // The flag is static, so the warning appears once per process, while the fallback below
    // applies on every call.
    static bool isLogged = false;
    if (!isLogged) {
      LOG(WARNING) << "[" << kTag << "] GL_RGB32F is not colour-renderable here; the G-buffer positions use GL_RGBA32F";
      isLogged = true;
    }
    // Costs memory but keeps the precision: 16 bytes per texel instead of 12.
    m_formats.floatRgb = m_formats.floatRgba;
  }
}

// Allocates the targets one after the other. A failure is logged and the remaining targets are
// still set up, so returning from here does not mean that every target is usable.
void PrydenRenderer::initializeTargets() {
  const auto& half = m_formats.halfRgba;
  const auto& full = m_formats.floatRgba;
  const auto check = [this](const std::string& name, bool ok) {
    if (!ok) {
      LOG(WARNING) << "[" << kTag << "] target \"" << name << "\" could not be set up at " << m_width << " x "
                   << m_height;
    }
  };
  // The position in the list is the attachment index, and registerDebugBuffers names the layers in
  // the same order: index 1, the normals, and index 7, the clear coat, get full floats, and index
  // 4, the positions, gets floatRgb. If the colour buffers fail, && skips the depth attachment.
  check("GBuffer", m_gbuffer.initializeColorBuffer(m_width, m_height,
                                                   {half, full, half, half, m_formats.floatRgb, half, half, full}) &&
                       m_gbuffer.attachDefaultDepthBuffer());
  m_prevFrameDepth.create(false);
  // Without attachments the framebuffer cannot be complete yet: only the depth attachment counts.
  (void)m_prevFrameDepth.resize(m_width, m_height, 0);
  check("PrevFrameDepth", m_prevFrameDepth.attachDefaultDepthBuffer());
  check("BackfaceDepth", m_backfaceDepth.initializeSingleColorBuffer(m_width, m_height, half) &&
                             m_backfaceDepth.attachDepthBuffer(defaultDepthFormat()));
  (void)m_backfaceDepth.registerDepthConsumer(*this, m_backfaceDepthHandle, false);
  check("Forward",
        m_forward.initializeSingleColorBuffer(m_width, m_height, half) && m_forward.attachDefaultDepthBuffer());
  // Five layers, in the order of lightNames in registerDebugBuffers. Layer 4 is the debug output,
  // which registerConsumers leaves out.
  check("Light & Shadow", m_lightAndShadow.initializeColorBuffer(m_width, m_height, half, 5));
  check("DirectLight", m_directLight.initializeColorBuffer(m_width, m_height, half, 2));
  check("IndirectLight", m_indirectLight.initializeColorBuffer(m_width, m_height, half, 2));
  // These need a single layer of the same format each; getName lets a warning tell which one
  // failed.
  for (auto* target : {&m_lightComposition, &m_shadowBuffer, &m_gamma, &m_additiveBlend, &m_skybox,
                       &m_skyboxComposite, &m_subSurface}) {
    check(target->getName(), target->initializeSingleColorBuffer(m_width, m_height, half));
  }
  // The transparency pass gives the "Transparent GBuffer" its seven layers (createPasses).
}

// Connects the renderer's handles to the layers it reads. The indices must exist in the target, so
// they have to follow the layer counts in initializeTargets: eight for the G-buffer, two for each
// of the direct and indirect light. The backface depth is missing here because initializeTargets
// registers it.
void PrydenRenderer::registerConsumers() {
  (void)m_gbuffer.registerColorConsumer(*this, m_gbufferColor, {0, 1, 2, 3, 4, 5, 6, 7}, true);
  (void)m_gbuffer.registerDepthConsumer(*this, m_gbufferDepth, false);
  (void)m_directLight.registerColorConsumer(*this, m_directLightHandle, {0, 1}, true);
  (void)m_indirectLight.registerColorConsumer(*this, m_indirectLightHandle, {0, 1}, true);
  (void)m_lightAndShadow.registerColorConsumer(*this, m_lightAndShadowHandle, {0, 1, 2, 3}, true);
  (void)m_subSurface.registerColorConsumer(*this, m_subSurfaceHandle, {0}, true);
}

// Rebuilds the list of viewable buffers and publishes its names to the debug settings. Passes that
// do not exist add nothing, so indices can shift between calls; the selection is therefore carried
// over by name.
void PrydenRenderer::registerDebugBuffers() {
  auto debug = registered<RenderDebugSettings>();
  m_textures.setDebugSettings(debug.get());
  // Has to be read before clear(), since afterwards the old index no longer leads to its name.
  const std::string selectedName = m_textures.nameAt(debug->selectedFramebuffer);
  m_textures.clear();
  m_textures.addColorAttachment("Scene::Backface::Color", &m_backfaceDepth, 0);
  m_textures.addDepthAttachment("Scene::Backface::Depth", &m_backfaceDepth);
  const char* gbufferNames[] = {"Gbuffer::Albedo",   "Gbuffer::Normals",  "Gbuffer::LUT",      "Gbuffer::Specular",
                                "Gbuffer::Positions", "Gbuffer::Emissive", "Gbuffer::Velocity", "Gbuffer::ClearCoat"};
  // The loop index is both the name's position and the attachment, so gbufferNames must keep the
  // order of the formats in initializeTargets.
  for (std::uint8_t i = 0; i < 8; ++i) {
    m_textures.addColorAttachment(gbufferNames[i], &m_gbuffer, i);
  }
  m_textures.addDepthAttachment("Gbuffer::Depth", &m_gbuffer);
  // The callback fetches the texture when it is called, not now, so a texture replaced in the
  // meantime is not held on to. It captures this and must not be called after the renderer is
  // gone.
  m_textures.addTextureSource("PrevFrame::Depth", [this]() { return m_prevFrameDepth.getDepthTexture().get(); });
  const char* transparencyNames[] = {"POIT::Accumulation", "POIT::Modulation",     "POIT::Refraction|Opacity",
                                     "POIT::Reflection",   "POIT::EnvRefraction", "POIT::Transmission",
                                     "POIT::Velocity"};
  // i is captured by value, so each callback keeps its own layer number.
  for (std::uint8_t i = 0; i < 7; ++i) {
    m_textures.addTextureSource(transparencyNames[i],
                                [this, i]() { return m_transparentGBuffer.getColorTexture(i).get(); });
  }
  if (auto* ao = m_aoSelector.getPass()) {
    ao->registerDebugBuffers(m_textures);
  }
  m_depthPeels.registerDebugBuffers(m_textures);
  const char* lightNames[] = {"Lighting::Diffuse", "Lighting::Specular", "Lighting::Shadows", "Lighting::Volumetrics",
                              "Lighting::Debug"};
  for (std::uint8_t i = 0; i < 5; ++i) {
    m_textures.addColorAttachment(lightNames[i], &m_lightAndShadow, i);
  }
  m_textures.addColorAttachment("PP::DirectLight", &m_directLight, 0);
  m_textures.addColorAttachment("PP::DirectLight Specular & Emissive", &m_directLight, 1);
  m_textures.addColorAttachment("PP::IndirectDiffuseLight", &m_indirectLight, 0);
  m_textures.addColorAttachment("PP::IndirectSpecularLight", &m_indirectLight, 1);
  // Listed even without the pass; the callback then yields null, and the entry keeps its place
  // whether or not the pass exists.
  m_textures.addTextureSource("PP::Hi-Z", [this]() -> const quillo::gl::Texture* {
    return m_hiz ? m_hiz->getTexture() : nullptr;
  });
  m_textures.addTextureSource("PP::Hi-Z Visibility", [this]() -> const quillo::gl::Texture* {
    return m_hizVisibility ? m_hizVisibility->getTexture() : nullptr;
  });
  m_textures.addColorAttachment("PP::LightComposition", &m_lightComposition, 0);
  if (m_fxaa) {
    m_fxaa->registerDebugBuffers(m_textures);
  }
  m_textures.addColorAttachment("PP::Skybox", &m_skybox, 0);
  if (m_fog) {
    m_fog->registerDebugBuffers(m_textures);
  }
  if (m_dof) {
    m_dof->registerDebugBuffers(m_textures);
  }
  if (m_bloom) {
    m_textures.addColorAttachment("PP::Bloom", m_bloom->getOutputTarget(), 0);
  }
  if (m_toneMapping) {
    m_toneMapping->registerDebugBuffers(m_textures);
  }
  m_textures.addColorAttachment("PP::Gamma", &m_gamma, 0);
  m_textures.addTextureSource("FinalFramebuffer", {});
  auto names = m_textures.names();
  // Added to the copied names only, so m_textures has no entry for it.
  names.emplace_back("Shadowmap");
  const int index = m_textures.indexOf(selectedName);
  // A name that is no longer listed gives a negative index. If "PP::Bloom" was selected and the
  // bloom pass has gone, the selection becomes 0, for which getOutputBuffer returns the final
  // output.
  debug->selectedFramebuffer = index < 0 ? 0 : index;
  debug->framebufferNames = std::move(names);
}

// Index 0 shares ownership of the final output. Other indices get a handle that only borrows the
// texture, so it must not be used after the target releases it. An index without a texture gives
// an empty pointer.
std::shared_ptr<RenderBufferHandle> PrydenRenderer::getOutputBuffer(int index) {
  if (index == 0) {
    return m_finalOutput;
  }
  const auto* texture = m_textures.getTexture(index);
  if (texture == nullptr) {
    return {};
  }
  return RenderBufferHandle::makeBorrowed(const_cast<quillo::gl::Texture&>(*texture), RenderBufferType::Color);
}

// The result can be null: for None, and for ambient occlusion while no pass is selected. Callers
// have to test it.
IRenderResultProducer* PrydenRenderer::getInputTarget(MultiPassInput input) {
  switch (input) {
    case MultiPassInput::LightAndShadow: return &m_lightAndShadow;
    case MultiPassInput::IndirectLight: return &m_indirectLight;
    case MultiPassInput::SkyboxComposite: return &m_skyboxComposite;
    case MultiPassInput::AmbientOcclusion: {
      auto* pass = m_aoSelector.getPass();
      return pass != nullptr ? pass->getOutputTarget() : nullptr;
    }
    // Depth and colours live in the same target, so the caller has to pick the attachment it
    // wants.
    case MultiPassInput::GBufferDepth:
    case MultiPassInput::GBufferColors: return &m_gbuffer;
    case MultiPassInput::None: break;
  }
  return nullptr;
}

// Writes zeros, alpha included, straight into level 0, so no framebuffer has to be bound and no
// scissor or colour mask applies. Does nothing before an output exists.
void PrydenRenderer::clearFinalOutput() {
  if (m_finalOutput && m_finalOutput->getTexture() != nullptr) {
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glClearTexImage(m_finalOutput->getTexture()->getTextureId(), 0, GL_RGBA, GL_FLOAT, zero);
  }
}

}  // namespace pryden
