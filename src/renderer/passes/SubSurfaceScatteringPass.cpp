/*
 * Produces the lit image with subsurface scattering in up to two full-screen draws. The first
 * combines direct and indirect diffuse light into the pass's own result target; the second reads
 * that target and writes the caller's output, together with the direct specular and emissive
 * light. Depending on the scene and the camera, the second draw uses the perspective blur, the
 * orthographic blur or a pass-through variant. The constructor registers the inputs, initialize
 * creates shaders, samplers and target, and render lets go of the held input textures on each way
 * out.
 */
#include "renderer/passes/SubSurfaceScatteringPass.h"

#include <cmath>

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
#include "renderer/common/ShaderRebuild.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/passes/ScreenSpaceScene.h"
#include "renderer/passes/detail/PostPassSupport.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;

constexpr const char* kVertexFile = "data/fullscreen.vs";
// Shared by three shaders, the two blurs and the pass-through, which differ only in their
// definitions; an edit to this file affects all of them.
constexpr const char* kBlurFile = "data/SSS/sssBlur.fs";

// A scene without settings counts as disabled here, so render takes its clearing path.
bool isScatteringEnabled(const ScreenSpaceScene& scene) {
  return scene.renderSettings != nullptr && scene.renderSettings->subsurfaceScatteringEnabled;
}

}  // namespace

SubSurfaceScatteringPass::SubSurfaceScatteringPass(IRenderResultProducer& gbuffer, IRenderResultProducer& directLight)
    : SubSurfaceScatteringPass(gbuffer, directLight, detail::processPool("SubSurfaceScatteringPass")) {}

// Each colour handle registers a single attachment, so its texture is read at index 0 whatever the
// attachment number: attachment 2 of the G-buffer and attachment 1 of the direct light.
SubSurfaceScatteringPass::SubSurfaceScatteringPass(IRenderResultProducer& gbuffer, IRenderResultProducer& directLight,
                                                   RenderBufferPool& pool)
    : m_resultTarget("SubSurfaceScattering-Result", pool) {
  (void)gbuffer.registerColorConsumer(*this, m_gbufferLookup, {2});
  (void)gbuffer.registerDepthConsumer(*this, m_gbufferDepth);
  (void)directLight.registerColorConsumer(*this, m_directSpecularEmissive, {1});
}

SubSurfaceScatteringPass::~SubSurfaceScatteringPass() {
  // The mutator holds raw pointers to the two blur shaders, which are members and outlive this
  // body, so it is destroyed before them.
  m_reverseZMutator.reset();
  m_gbufferLookup.release();
  m_directSpecularEmissive.release();
  m_gbufferDepth.release();
}

void SubSurfaceScatteringPass::initialize(int width, int height, SamplerCache& samplerCache) {
  // Has to come before the shaders are replaced below, since the old mutator points at the old
  // blur shaders.
  m_reverseZMutator.reset();
  m_preShader = Shader::createFromFiles("SubSurfaceScattering Pre Shader", kVertexFile, "data/SSS/sssDiffuse.fs", {}, {});
  m_blurShader = Shader::createFromFiles("SubSurfaceScattering Blur Shader", kVertexFile, kBlurFile, {}, {});
  m_orthographicBlurShader = Shader::createFromFiles("Orthographic SubSurfaceScattering Blur Shader", kVertexFile,
                                                     kBlurFile, {{"ORTHOGRAPHIC_PROJECTION", ""}}, {});
  m_passThroughShader = Shader::createFromFiles("SubSurfaceScattering Pass-Through Shader", kVertexFile, kBlurFile,
                                                {{"SSS_PASS_THROUGH", ""}}, {});
  // The mutator writes its definition first, so the first build already has it.
  m_reverseZMutator =
      std::make_unique<ReverseZShaderMutator>(std::vector<Shader*>{m_blurShader.get(), m_orthographicBlurShader.get()});
  for (Shader* shader :
       {m_preShader.get(), m_blurShader.get(), m_orthographicBlurShader.get(), m_passThroughShader.get()}) {
    (void)detail::rebuildPostShader(shader, "SSS");
  }
  m_linearSampler = samplerCache.getSampler(samplers::clampToEdgeLinearSampler());
  m_nearestSampler = samplerCache.getSampler(samplers::clampToEdgeNearestPointSampler());
  if (!m_resultTarget.initializeSingleColorBuffer(width, height, defaultColorFormat())) {
    LOG(WARNING) << "[SSS] cannot set up the result target of " << width << " x " << height;
  }
}

// Sets the target up again with the same format as initialize; shaders and samplers are left
// alone.
void SubSurfaceScatteringPass::resize(int width, int height) {
  if (!m_resultTarget.initializeSingleColorBuffer(width, height, defaultColorFormat())) {
    LOG(WARNING) << "[SSS] cannot resize the result target to " << width << " x " << height;
  }
}

bool SubSurfaceScatteringPass::reloadShaders(bool reverseZ) {
  if (m_reverseZMutator) {
    m_reverseZMutator->setEnabled(reverseZ);
  }
  bool isComplete = true;
  for (Shader* shader :
       {m_preShader.get(), m_blurShader.get(), m_orthographicBlurShader.get(), m_passThroughShader.get()}) {
    // The rebuild stands left of the && so that it runs for each shader even after one has failed.
    // If the first fails, isComplete turns false, the other three are still rebuilt, and the
    // method returns false.
    isComplete = detail::rebuildPostShader(shader, "SSS") && isComplete;
  }
  // A shader that was never created also makes the result false, as before initialize.
  return isComplete && m_preShader && m_blurShader && m_orthographicBlurShader && m_passThroughShader;
}

// A non-zero projection preset selects the orthographic blur even when the projection type itself
// is not orthographic.
bool SubSurfaceScatteringPass::usesOrthographicBlur(const quillo::cg::Camera& camera) {
  return camera.getProjectionPreset() != 0 || camera.getProjectionType() == quillo::cg::ProjectionType::Orthographic;
}

void SubSurfaceScatteringPass::render(const ScreenSpaceScene& scene, const quillo::cg::Camera& camera,
                                      const ColorConsumerHandle& directDiffuse,
                                      const ColorConsumerHandle& indirectDiffuse, quillo::gl::Framebuffer& output) {
  quillo::gl::DebugGroup group("SubSurfaceScattering");
  // Stays null unless the second draw happens, so a caller can tell a skipped or disabled frame
  // from a drawn one.
  m_lastBlurShader = nullptr;
  // Disabled scattering clears the output to zero, so nothing from an earlier frame remains in it.
  // The two paths below that lack a usable shader return without touching the output.
  if (!isScatteringEnabled(scene)) {
    output.bind();
    glUseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    output.unbind();
    releaseInputs();
    return;
  }
  if (!detail::isShaderUsable(m_preShader.get())) {
    LOG(WARNING) << "[SSS] the diffuse shader cannot draw; subsurface scattering skipped";
    releaseInputs();
    return;
  }
  RenderStateScope states;
  states.use(detail::fullscreenState(states.base()));
  const Texture* table = scene.materialLookupTable;

  m_resultTarget.bind();
  m_preShader->use();
  m_preShader->setTexture2D("uGBuffer2", m_gbufferLookup.getTexture(0), 0, m_nearestSampler);
  detail::bindMaterialLookupTable(*m_preShader, table, 1, m_nearestSampler);
  m_preShader->setTexture2D("uDirectDiffuseLight", directDiffuse.getTexture(0), 2, m_linearSampler);
  m_preShader->setTexture2D("uIndirectDiffuseLight", indirectDiffuse.getTexture(0), 3, m_linearSampler);
  FullscreenQuad::instance().render();
  // Holding the handle until the function returns keeps the first draw's image available to
  // whichever second draw follows.
  const std::shared_ptr<RenderBufferHandle> diffuse = m_resultTarget.getColorBuffer(0);
  m_resultTarget.unbind();

  // With no scattering material the blur would have nothing to gather, so this variant needs
  // neither depth, lookup table nor camera values. If its shader cannot draw, control falls
  // through to the regular blur.
  if (!scene.hasSubsurfaceScattering && detail::isShaderUsable(m_passThroughShader.get())) {
    output.bind();
    m_passThroughShader->use();
    m_passThroughShader->setTexture2D("uDiffuseLight", diffuse ? diffuse->getTexture() : nullptr, 2, m_linearSampler);
    m_passThroughShader->setTexture2D("uDirectSpecularEmissiveLight", m_directSpecularEmissive.getTexture(0), 4,
                                      m_linearSampler);
    FullscreenQuad::instance().render();
    output.unbind();
    m_lastBlurShader = m_passThroughShader.get();
    releaseInputs();
    return;
  }
  const bool isOrthographic = usesOrthographicBlur(camera);
  Shader* blur = isOrthographic ? m_orthographicBlurShader.get() : m_blurShader.get();
  if (!detail::isShaderUsable(blur)) {
    LOG(WARNING) << "[SSS] the blur shader cannot draw; subsurface scattering skipped";
    releaseInputs();
    return;
  }
  output.bind();
  blur->use();
  blur->setTexture2D("uGBuffer2", m_gbufferLookup.getTexture(0), 0, m_nearestSampler);
  detail::bindMaterialLookupTable(*blur, table, 1, m_nearestSampler);
  blur->setTexture2D("uDiffuseLight", diffuse ? diffuse->getTexture() : nullptr, 2, m_linearSampler);
  blur->setTexture2D("uDepthTexture", m_gbufferDepth.getTexture(), 3, m_linearSampler);
  blur->setTexture2D("uDirectSpecularEmissiveLight", m_directSpecularEmissive.getTexture(0), 4, m_linearSampler);
  blur->setUniform("uFarPlane", camera.getFar());
  blur->setUniform("uNearPlane", camera.getNear());
  if (isOrthographic) {
    const quillo::cg::BoundingBox& volume = camera.getOrthographicVolume();
    // The absolute differences make the extents positive whichever way round the bounds are
    // stored: x from -8 to 8 and y from 5 to -5 give 16 by 10. The perspective blur receives its
    // two fields of view instead.
    blur->setUniform("uCameraWidthHeight",
                     glm::vec2(std::abs(volume.max.x - volume.min.x), std::abs(volume.min.y - volume.max.y)));
  } else {
    blur->setUniform("uFov", glm::vec2(camera.getHorizontalFov(), camera.getVerticalFov()));
  }
  FullscreenQuad::instance().render();
  output.unbind();
  m_lastBlurShader = blur;
  releaseInputs();
}

// Covers only the handles this pass registered; the diffuse handles passed to render stay with the
// caller, which has to release them.
void SubSurfaceScatteringPass::releaseInputs() {
  m_gbufferLookup.releaseTextures();
  m_directSpecularEmissive.releaseTextures();
  m_gbufferDepth.releaseTexture();
}

}  // namespace pryden
