/*
 * Turns one sample's G-buffer into a lit image and carries it on to the final post effects. The
 * methods collect textures, settings and scene callbacks into an input struct and hand it to a
 * pass together with the target to fill. Direct, indirect and subsurface light go into targets of
 * their own, which composeLight joins; later methods take the image so far and return the next
 * one. createShadingPasses has to run first, as most methods use the passes unchecked, and
 * reloadShadingShaders renews the shaders without recreating the passes.
 */
#include "renderer/core/PrydenRenderer.h"

#include <string>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "settings/CameraDebugSettings.h"
#include "settings/FrameInfo.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SceneContentMetaData.h"
#include "renderer/common/BrdfLut.h"
#include "renderer/core/TransparencyVolumetrics.h"
#include "renderer/core/detail/RendererSupport.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "renderer/lights/LightShaderLibraryAdapter.h"
#include "renderer/lights/ParticipatingMediaPass.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/passes/HiZPass.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/passes/PhenomenologicalTransparency.h"
#include "renderer/passes/ScreenSpaceReflectionPass.h"
#include "renderer/passes/ScreenSpaceScene.h"
#include "renderer/passes/SubSurfaceScatteringPass.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/shading/DebugVisualisation.h"
#include "renderer/shading/DeferredLightPass.h"
#include "renderer/shading/LightCompositionPass.h"
#include "renderer/shading/MultiFrameBlendPass.h"
#include "renderer/shading/PostEffectsPass.h"
#include "renderer/shading/PrydenSceneDebugShapes.h"
#include "renderer/shading/PrydenSceneLighting.h"
#include "renderer/shading/SkyboxPass.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"

namespace pryden {

using renderer_detail::registered;

namespace {

// The returned function keeps a reference to the scene, so it must not be stored beyond the
// scene's life.
MaterialTableBinder materialTable(PrydenScene& scene) {
  return [&scene](quillo::gl::Shader& shader, const quillo::gl::SamplerState* sampler, std::int32_t unit) {
    scene.setMaterialLookupTableUniform(shader, sampler, unit);
  };
}

DebugCameraInfo cameraInfo(const quillo::cg::Camera& camera) {
  return {camera.getViewMatrix(), camera.getProjectionMatrix(), camera.getRenderProjectionMatrix(),
          camera.getPosition()};
}

// The result points into the sample's settings, so it is meant for use within the step. The extent
// is the diagonal of the scene's bounds: a box from (0, 0, 0) to (3, 4, 12) gives 13. Empty bounds
// give 0, as their corners describe no real size.
ScreenSpaceScene screenSpaceScene(const SampleContext& sample) {
  const MaterialLookupTable& table = sample.scene.getMaterialLookupTable();
  const quillo::cg::BoundingBox bounds = sample.scene.getSceneBounds();
  const float extent = bounds.isEmpty() ? 0.0f : glm::length(bounds.max - bounds.min);
  return ScreenSpaceScene{&sample.renderSettings, table.getTexture(),
                          table.getTexture() != nullptr && table.hasSubsurfaceScattering(), extent};
}

}  // namespace

void PrydenRenderer::createShadingPasses() {
  const GBufferConventions conventions{m_reverseZ, m_compressedNormals};
  m_lightPass = std::make_unique<DeferredLightPass>();
  // The conventions go in ahead of initialize, in the same order as reloadShadingShaders, which
  // sets them before it loads.
  m_lightPass->setGBufferConventions(conventions);
  m_lightPass->initialize(m_samplers);
  m_composition = std::make_unique<LightCompositionPass>();
  m_composition->setGBufferConventions(conventions);
  m_composition->initialize(m_samplers);
  m_skyboxPass = std::make_unique<SkyboxPass>();
  m_skyboxPass->initialize(m_samplers);
  m_blend = std::make_unique<MultiFrameBlendPass>();
  m_blend->loadShaders(m_samplers);
  m_postEffects = std::make_unique<PostEffectsPass>();
  m_postEffects->initialize(m_samplers);
  m_lineDrawer = makeGlDebugLineDrawer();
  // Stays at the end because the list is read from the post-effects and composition passes, which
  // must exist by then.
  addDebugDefineShaders(shadingDebugDefineShaders());
}

// The pointers belong to the two passes, and both must exist. Registration and removal use this
// same list, so a shader added here is also taken out again on release.
std::vector<quillo::gl::Shader*> PrydenRenderer::shadingDebugDefineShaders() const {
  return {m_postEffects->getShader(), m_composition->getCompositionShader()};
}

void PrydenRenderer::reloadShadingShaders() {
  // The shaders that read the G-buffer follow either of its switches.
  const GBufferConventions conventions{m_reverseZ, m_compressedNormals};
  m_lightPass->setGBufferConventions(conventions);
  m_composition->setGBufferConventions(conventions);
  m_lightPass->loadShaders();
  m_composition->reloadShaders();
  m_skyboxPass->reloadShaders();
  m_blend->reloadShaders();
  m_postEffects->reloadShaders();
}

// The shaders are unregistered first, while their passes still own them; after the resets the
// registered pointers would dangle. The test lets a call before creation, or a second call, pass
// through with nothing to do.
void PrydenRenderer::releaseShadingPasses() {
  if (m_postEffects && m_composition) {
    removeDebugDefineShaders(shadingDebugDefineShaders());
  }
  m_lightPass.reset();
  m_composition.reset();
  m_skyboxPass.reset();
  m_blend.reset();
  m_postEffects.reset();
  m_lineDrawer.reset();
}

// Collects plain pointers out of the registrations. Lifetime actions release registered textures
// between steps, so the views are fetched anew for each pass and should not be kept from one step
// to the next.
GBufferViews PrydenRenderer::gbufferViews() const {
  GBufferViews views;
  for (std::uint8_t i = 0; i < 8; ++i) {
    views.color[i] = m_gbufferColor.getTexture(i);
  }
  views.depth = m_gbufferDepth.getTexture();
  views.backfaceDepth = m_backfaceDepthHandle.getTexture();
  return views;
}

void PrydenRenderer::renderLights(const SampleContext& sample) {
  runTimedPass(sample.frameInfo, "Lights", [&]() {
    // Without light shaders nothing is drawn. The calling step has already cleared the target, so
    // the sample simply gets no direct light.
    if (m_lightShaders == nullptr) {
      return;
    }
    PrydenSceneLighting scene(sample.scene);
    // Only the first sample updates the default light and uploads it; later samples draw with the
    // same light buffer.
    if (sample.isFirstSample() && sample.scene.needsDefaultLight()) {
      // The default light follows the camera and joins the light buffer's records as their last.
      m_lightPass->updateDefaultLight(scene, sample.viewCamera, registered<RenderDebugSettings>()->detachDefaultLight);
      sample.scene.getLightBuffer().update(sample.scene, sample.renderCamera, {m_lightPass->getDefaultLight()});
    }
    LightShaderLibraryAdapter shaders(*m_lightShaders);
    FrameInfo& frameInfo = sample.frameInfo;
    // Filled by position, so the order must match the struct's fields. It refers to locals such as
    // scene and shaders and is good only for the render call below. The callback lets the light
    // pass time its inner work under this frame's info.
    const DeferredLightFrame frame{scene,
                                   sample.renderCamera,
                                   sample.viewCamera,
                                   gbufferViews(),
                                   shaders,
                                   [this, &frameInfo](const std::string& name, const std::function<void()>& work) {
                                     runTimedPass(frameInfo, name, work);
                                   },
                                   m_clustered.get(),
                                   m_media.get(),
                                   &sample.scene,
                                   &sample.operation,
                                   nullptr,
                                   sample.sampleIndex,
                                   m_brdfLut.getTexture()};
    m_lightPass->render(frame);
  });
}

// Passes colours 0 to 2 of Light & Shadow and leaves out 3, which composeLight takes directly.
void PrydenRenderer::compositeDirectLight(const SampleContext& sample) {
  const DirectLightInputs inputs{gbufferViews(),
                                 {m_lightAndShadowHandle.getTexture(0), m_lightAndShadowHandle.getTexture(1),
                                  m_lightAndShadowHandle.getTexture(2)},
                                 sample.scene.getSceneDescription().getSceneSettings().hasBackgroundObject,
                                 materialTable(sample.scene)};
  m_composition->compositeDirectLight(sample.renderCamera, inputs, m_directLight);
  m_directLight.unbind();
}

void PrydenRenderer::renderIndirectLight(const SampleContext& sample) {
  const shared::RenderSettings& settings = sample.renderSettings;
  IndirectLightInputs inputs;
  inputs.gbuffer = gbufferViews();
  inputs.occlusion = m_aoHandle.getTexture(0);
  const IAmbientOcclusionPass* occlusionPass = getAmbientOcclusionPass();
  // Without an occlusion pass this falls back to false, a single value for the colour channels.
  inputs.isOcclusionPerColourChannel = occlusionPass != nullptr && occlusionPass->isOcclusionPerColourChannel();
  inputs.environment = sample.scene.getPrefilteredEnvironment();
  inputs.brdfLut = m_brdfLut.getTexture();
  // The setting alone is not enough: with occlusion enabled but no texture registered, the flag
  // turns false and the pass is not told to use a missing image.
  inputs.isAmbientOcclusionEnabled = settings.ambientOcclusionEnabled && inputs.occlusion != nullptr;
  inputs.ambientColor = settings.ambientColor;
  inputs.isImageBasedLightingEnabled = settings.imageBasedLightingEnabled;
  inputs.imageBasedLightingOcclusion = settings.imageBasedLightingOcclusion;
  inputs.specularExposure = settings.specularExposure;
  inputs.environmentRotation = settings.environmentRotation;
  inputs.bindMaterialTable = materialTable(sample.scene);
  PrydenScene& scene = sample.scene;
  // The local reference names the sample's scene itself, so the callback stays valid after the
  // local is gone, as long as the scene lives.
  inputs.setImageBasedLightUniforms = [&scene](quillo::gl::Shader& shader) {
    scene.setImageBasedLightUniforms(&shader);
  };
  m_composition->renderIndirectLight(sample.renderCamera, inputs, m_indirectLight);
  m_indirectLight.unbind();
}

// Called twice in a sample with reflections: first by renderReflections for the image they show,
// then by the composition step. Both calls draw into m_lightComposition, so the second replaces
// the first.
BufferPtr PrydenRenderer::composeLight(bool withVolumetrics) {
  const LightTerms terms{m_directLightHandle.getTexture(0), m_indirectLightHandle.getTexture(0),
                         m_indirectLightHandle.getTexture(1), m_subSurfaceHandle.getTexture(0),
                         m_lightAndShadowHandle.getTexture(3)};
  return m_composition->composeLight(terms, withVolumetrics, m_lightComposition);
}

BufferPtr PrydenRenderer::renderSkybox(const SampleContext& sample) {
  const SkyboxPass::Media media{m_media.get(), &sample.scene, &sample.operation};
  return m_skyboxPass->render(SkyboxSettings::fromScene(sample.scene), sample.viewCamera, media, m_skybox);
}

// If the pass returns nothing, the incoming image is kept so the chain goes on; the transparent
// and post-effect methods do the same.
BufferPtr PrydenRenderer::compositeSkybox(const BufferPtr& current, const BufferPtr& skybox) {
  const quillo::gl::Texture* opaque = current ? current->getTexture() : nullptr;
  auto result = m_skyboxPass->composite(opaque, skybox, m_skyboxComposite);
  return result ? result : current;
}

// Adds the sample to m_additiveBlend with a weight worked out from the sample count, so it has to
// run once for each sample counted. Unlike its neighbours it does not fall back to the incoming
// image.
BufferPtr PrydenRenderer::blendSample(const SampleContext& sample, const BufferPtr& current) {
  const bool isSuperSampling = sample.renderSettings.superSamplingEnabled;
  const float weight = MultiFrameBlendPass::sampleWeight(isSuperSampling, sample.sampleCount);
  auto result = m_blend->blend(current ? current->getTexture() : nullptr, m_gbufferColor.getTexture(6), nullptr, weight,
                               m_additiveBlend);
  // Opened after the blend and closed on return, so the group encloses no drawing and only marks
  // this point in a GL capture.
  quillo::gl::DebugGroup label(MultiFrameBlendPass::finishLabel(isSuperSampling, sample.sampleIndex));
  return result;
}

BufferPtr PrydenRenderer::applyPostEffects(const SampleContext& frame, const BufferPtr& current) {
  const OperationClip& clip = frame.operation.clip;
  const OverscanRect overscan{clip.isEnabled, clip.offset[0], clip.offset[1], clip.scale[0], clip.scale[1]};
  auto result =
      m_postEffects->render(overscan, current ? current->getTexture() : nullptr, frame.renderSettings, m_gamma);
  return result ? result : current;
}

// Draws into the target bound by the caller, in the depth convention the caller has set. The three
// settings objects are dereferenced unchecked, so they must be registered beforehand. Either
// shader may be missing, and then only its own shapes are left out.
void PrydenRenderer::renderDebugShapes(const SampleContext& sample) {
  quillo::gl::Shader* lines = getShader(ShaderSlot::BasicColorGBuffer);
  PrydenSceneDebugShapes scene(sample.scene, &m_samplers);
  const auto render = registered<RenderDebugSettings>();
  const auto camera = registered<CameraDebugSettings>();
  const auto content = registered<SceneContentMetaData>();
  DebugVisualisation visualisation(*render, *camera, *content, *m_lineDrawer);
  const DebugCameraInfo info = cameraInfo(sample.renderCamera);
  if (quillo::gl::Shader* normals = getShader(ShaderSlot::NormalDebug); normals != nullptr) {
    visualisation.renderDebugWireframeNormals(scene, *normals, info);
  }
  if (lines != nullptr) {
    PrydenSceneLighting lightScene(sample.scene);
    ClusteredShadingPass* clusters = m_clustered.get();
    // The lines draw from buffers of their own through a vertex array the caller binds: the
    // renderer's empty one (the scene's draws leave none bound).
    glBindVertexArray(m_vertexArray);
    visualisation.renderDebugShapes(
        &scene, *lines, info, sample.viewCamera,
        [&] {
          if (clusters != nullptr) {
            clusters->renderDebugShapes(lightScene, *lines);
          }
        },
        m_lightPass->getDefaultLight());
    glBindVertexArray(0);
  }
}

void PrydenRenderer::renderTransparentObjects(const SampleContext& sample) {
  PhenomenologicalTransparency::LightingInputs inputs;
  m_brdfLut.buildIfNeeded();
  inputs.brdfLut = m_brdfLut.getTexture();
  inputs.shadowMemory = m_shadowMemory.get();
  inputs.clusteredLights = m_clustered.get();
  inputs.opaqueDepth = m_gbufferDepth.getTexture();
  inputs.sampleIndex = sample.sampleIndex;
  if (m_transparencyVolumetrics) {
    // The operation belongs to the sample, so it is lent for this one call and taken back below;
    // otherwise the volumetrics would keep a pointer to a sample that has ended.
    m_transparencyVolumetrics->setOperation(&sample.operation);
    inputs.volumetrics = m_transparencyVolumetrics.get();
  }
  (void)m_transparency->renderTransparentGBufferStep(
      sample.scene, sample.renderCamera, m_transparentGBuffer, inputs,
      [&](const std::function<void()>& body) { withReverseZ(sample.renderCamera, body); }, sample.isFirstSample(),
      timedSteps(sample.frameInfo));
  if (m_transparencyVolumetrics) {
    m_transparencyVolumetrics->setOperation(nullptr);
  }
}

// The image so far serves as the opaque background that the transparent G-buffer is resolved over.
BufferPtr PrydenRenderer::compositeTransparentObjects(const SampleContext& sample, const BufferPtr& current) {
  const quillo::gl::Texture* opaque = current ? current->getTexture() : nullptr;
  auto resolved =
      m_transparency->resolveScene(sample.renderCamera, opaque, m_transparentGBuffer, timedSteps(sample.frameInfo));
  return resolved ? resolved : current;
}

void PrydenRenderer::renderSubSurfaceScattering(const SampleContext& sample) {
  if (!m_subSurfaceScattering) {
    return;
  }
  // Receives the light registrations themselves, and the scene summary carries the settings and
  // the subsurface flag from which the pass can judge whether there is work.
  m_subSurfaceScattering->render(screenSpaceScene(sample), sample.renderCamera, m_lightAndShadowHandle,
                                 m_indirectLightHandle, m_subSurface);
}

// Works in three stages: march the rays into a reflection texture, compose the lit image they
// show, then add the result to the indirect light.
void PrydenRenderer::renderReflections(const SampleContext& sample, const quillo::gl::Texture* visibility) {
  if (!m_reflections) {
    return;
  }
  const ScreenSpaceScene scene = screenSpaceScene(sample);
  const TimedStepRunner runStep = timedSteps(sample.frameInfo);
  runStep("ssr ray march", [&]() {
    // Without a Hi-Z pass the march is given a null texture.
    m_reflections->renderReflectionTexture(scene, sample.renderCamera, m_hiz ? m_hiz->getTexture() : nullptr);
  });
  // The reflections show this sample's lit image, composed before they are added.
  BufferPtr lit;
  // Must come before composeReflections, which changes m_indirectLight, one of the terms read
  // here; in the other order the reflections would show themselves. The lambda has finished when
  // runTimedPass returns, so lit is set by then.
  runTimedPass(sample.frameInfo, "composite-light-pass", [&]() { lit = composeLight(m_media->isEnabled(sample.scene)); });
  m_brdfLut.buildIfNeeded();
  m_reflections->composeReflections(m_indirectLight, lit, visibility, sample.renderCamera, m_brdfLut.getTexture(),
                                    scene, runStep);
  // The step's own releaseInputs follows after this one, so the pass has to accept being released
  // twice in a row.
  m_reflections->releaseInputs();
}

}  // namespace pryden
