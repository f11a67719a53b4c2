/*
 * Connects the shading passes to the renderer's frame through callbacks in its step slots. install
 * creates the passes and fills the slots; during a frame each callback collects textures and
 * settings from the sample context and passes them to its pass, which draws into a target of the
 * renderer. Direct and indirect light are made separately and joined by composeLight, while the
 * skybox, blend and post steps take an image and return one. The callbacks capture this object, so
 * it must stay in place until release has emptied the slots.
 */
#include "engine/ShadingSteps.h"

#include <string>

#include "base/cg/Camera.h"
#include "settings/CameraDebugSettings.h"
#include "settings/FrameInfo.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SceneContentMetaData.h"
#include "settings/SettingsRegistry.h"
#include "gl/DebugGroup.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/BrdfLut.h"
#include "renderer/core/FrameStepSlots.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "renderer/lights/ParticipatingMediaPass.h"
#include "renderer/lights/LightShaderLibraryAdapter.h"
#include "renderer/output/RenderOperationContext.h"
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
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"

namespace pryden {

namespace {

// Looks up the registry's settings of type T and hands over a default-constructed object as the
// fallback. The fallback is a function-local static, so there is one per type and repeated calls
// pass the same object.
template <typename T>
std::shared_ptr<T> registered() {
  static const auto defaults = std::make_shared<T>();
  return SettingsRegistry::instance().get<T>(defaults);
}

// The G-buffer as the renderer's registrations hold it for the sample.
GBufferViews gbufferViews(PrydenRenderer& renderer) {
  // Read at the moment of the call: the steps gather the views anew on every run and keep none
  // from install.
  GBufferViews views;
  for (std::uint8_t i = 0; i < 8; ++i) {
    views.color[i] = renderer.getGBufferColorHandle().getTexture(i);
  }
  views.depth = renderer.getGBufferDepthHandle().getTexture();
  views.backfaceDepth = renderer.getBackfaceDepthHandle().getTexture();
  return views;
}

// The binder holds the scene by reference, so it must not be kept beyond the step that made it.
MaterialTableBinder materialTable(PrydenScene& scene) {
  return [&scene](quillo::gl::Shader& shader, const quillo::gl::SamplerState* sampler, std::int32_t unit) {
    scene.setMaterialLookupTableUniform(shader, sampler, unit);
  };
}

// The braces fill DebugCameraInfo by position, so the order of the three matrices matters:
// swapping two of them would still compile.
DebugCameraInfo cameraInfo(const quillo::cg::Camera& camera) {
  return {camera.getViewMatrix(), camera.getProjectionMatrix(), camera.getRenderProjectionMatrix(),
          camera.getPosition()};
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares the pass
// types, and unique_ptr needs the complete type to delete its object.
ShadingSteps::ShadingSteps() = default;

ShadingSteps::~ShadingSteps() = default;

// The passes come first, then their debug shaders are registered, and the slots are filled last,
// so a slot never refers to a pass that does not exist yet. The renderer is kept as a plain
// pointer for reloadShaders and release.
void ShadingSteps::install(PrydenRenderer& renderer) {
  m_renderer = &renderer;
  SamplerCache& samplers = renderer.getSamplerCache();
  // The two passes that read the G-buffer get these switches before they are initialised;
  // reloadShaders keeps the same order before it loads their shaders again.
  const GBufferConventions conventions{renderer.isReverseZ(), renderer.isCompressedNormals()};
  m_lights = std::make_unique<DeferredLightPass>();
  m_lights->setGBufferConventions(conventions);
  m_lights->initialize(samplers);
  m_composition = std::make_unique<LightCompositionPass>();
  m_composition->setGBufferConventions(conventions);
  m_composition->initialize(samplers);
  m_skybox = std::make_unique<SkyboxPass>();
  m_skybox->initialize(samplers);
  m_blend = std::make_unique<MultiFrameBlendPass>();
  m_blend->loadShaders(samplers);
  m_post = std::make_unique<PostEffectsPass>();
  m_post->initialize(samplers);
  m_lineDrawer = makeGlDebugLineDrawer();
  // debugDefineShaders dereferences the post and composition passes, so this call has to follow
  // their creation.
  renderer.addDebugDefineShaders(debugDefineShaders());

  FrameStepSlots& slots = renderer.getStepSlots();
  slots.renderLights = [this](const SampleContext& sample) {
    PrydenRenderer& host = sample.renderer;
    // Without a light shader library this step draws nothing for the sample.
    LightShaderLibrary* library = host.getLightShaderLibrary();
    if (library == nullptr) {
      return;
    }
    PrydenSceneLighting scene(sample.scene);
    // Done for the first sample only: later samples reuse the default light that m_lights still
    // holds and the light buffer as it was filled here.
    if (sample.isFirstSample() && sample.scene.needsDefaultLight()) {
      // The default light follows the camera and joins the light buffer's records as their last.
      m_lights->updateDefaultLight(scene, sample.viewCamera, registered<RenderDebugSettings>()->detachDefaultLight);
      sample.scene.getLightBuffer().update(sample.scene, sample.renderCamera, {m_lights->getDefaultLight()});
    }
    LightShaderLibraryAdapter shaders(*library);
    FrameInfo& frameInfo = sample.frameInfo;
    // The fields are filled by position. The callback lets the light pass have named pieces of its
    // work run by the renderer's runTimedPass; it captures host and frameInfo by reference, which
    // holds because the frame is a local of this step and is used up by the render call below.
    const DeferredLightFrame frame{scene,
                                   sample.renderCamera,
                                   sample.viewCamera,
                                   gbufferViews(host),
                                   shaders,
                                   [&host, &frameInfo](const std::string& name, const std::function<void()>& work) {
                                     host.runTimedPass(frameInfo, name, work);
                                   },
                                   host.getClusteredShading(),
                                   host.getParticipatingMedia(),
                                   &sample.scene,
                                   &sample.operation,
                                   nullptr,
                                   sample.sampleIndex,
                                   host.getBrdfLut().getTexture()};
    m_lights->render(frame);
  };
  slots.compositeDirectLight = [this](const SampleContext& sample) {
    PrydenRenderer& host = sample.renderer;
    // Textures 0 to 2 of the light and shadow targets are used here; texture 3 goes to
    // composeLight.
    ColorConsumerHandle& light = host.getLightAndShadowHandle();
    const DirectLightInputs inputs{gbufferViews(host),
                                   {light.getTexture(0), light.getTexture(1), light.getTexture(2)},
                                   sample.scene.getSceneDescription().getSceneSettings().hasBackgroundObject,
                                   materialTable(sample.scene)};
    m_composition->compositeDirectLight(sample.renderCamera, inputs, host.getDirectLight());
    // GL leaves the result undefined when a texture is sampled while it is also being drawn into,
    // so the target is unbound before composeLight reads the direct light. The indirect light step
    // ends the same way.
    host.getDirectLight().unbind();
  };
  slots.renderIndirectLight = [this](const SampleContext& sample) {
    PrydenRenderer& host = sample.renderer;
    const shared::RenderSettings& settings = sample.renderSettings;
    IndirectLightInputs inputs;
    inputs.gbuffer = gbufferViews(host);
    inputs.occlusion = host.getAmbientOcclusionHandle().getTexture(0);
    inputs.environment = sample.scene.getPrefilteredEnvironment();
    inputs.brdfLut = host.getBrdfLut().getTexture();
    // The setting alone is not enough: with the option on but no occlusion texture the pass is
    // told that occlusion is off, so it has no reason to sample a missing texture.
    inputs.isAmbientOcclusionEnabled = settings.ambientOcclusionEnabled && inputs.occlusion != nullptr;
    inputs.ambientColor = settings.ambientColor;
    inputs.isImageBasedLightingEnabled = settings.imageBasedLightingEnabled;
    inputs.imageBasedLightingOcclusion = settings.imageBasedLightingOcclusion;
    inputs.specularExposure = settings.specularExposure;
    inputs.environmentRotation = settings.environmentRotation;
    inputs.bindMaterialTable = materialTable(sample.scene);
    // A named reference for the callback below, which then captures the scene alone and not the
    // whole sample context.
    PrydenScene& scene = sample.scene;
    inputs.setImageBasedLightUniforms = [&scene](quillo::gl::Shader& shader) {
      scene.setImageBasedLightUniforms(&shader);
    };
    m_composition->renderIndirectLight(sample.renderCamera, inputs, host.getIndirectLight());
    host.getIndirectLight().unbind();
  };
  slots.composeLight = [this](const SampleContext& sample, bool withVolumetrics) {
    PrydenRenderer& host = sample.renderer;
    // Filled by position: direct light, the two indirect light textures, the subsurface texture
    // and the fourth light and shadow texture. Both light steps must have run for this sample, or
    // the terms hold older content.
    const LightTerms terms{host.getDirectLightHandle().getTexture(0), host.getIndirectLightHandle().getTexture(0),
                           host.getIndirectLightHandle().getTexture(1), host.getSubSurfaceHandle().getTexture(0),
                           host.getLightAndShadowHandle().getTexture(3)};
    return m_composition->composeLight(terms, withVolumetrics, host.getLightComposition());
  };
  slots.renderSkybox = [this](const SampleContext& sample) {
    // The sky is drawn with the view camera, whereas the light composition steps use the render
    // camera.
    const SkyboxPass::Media media{sample.renderer.getParticipatingMedia(), &sample.scene, &sample.operation};
    return m_skybox->render(SkyboxSettings::fromScene(sample.scene), sample.viewCamera, media,
                            sample.renderer.getSkybox());
  };
  slots.compositeSkybox = [this](const SampleContext& sample, const BufferPtr& current, const BufferPtr& skybox) {
    // There may be no image yet; the composite then gets a null opaque texture together with the
    // skybox.
    const quillo::gl::Texture* opaque = current ? current->getTexture() : nullptr;
    auto result = m_skybox->composite(opaque, skybox, sample.renderer.getSkyboxComposite());
    // With no composite the incoming image is passed on, so the steps that follow still have a
    // picture. postEffects falls back in the same way, while multiSampleBlend returns its result
    // as it is.
    return result ? result : current;
  };
  slots.multiSampleBlend = [this](const SampleContext& sample, const BufferPtr& current) {
    const bool isSuperSampling = sample.renderSettings.superSamplingEnabled;
    // The weight depends on the super sampling setting and the sample count but not on the sample
    // index, so all samples of a series with a fixed count weigh the same.
    const float weight = MultiFrameBlendPass::sampleWeight(isSuperSampling, sample.sampleCount);
    auto result = m_blend->blend(current ? current->getTexture() : nullptr,
                                 sample.renderer.getGBufferColorHandle().getTexture(6), nullptr, weight,
                                 sample.renderer.getAdditiveBlend());
    // Opened after the blend has run, so the group encloses none of the blend's GL calls and only
    // marks the point where the sample was finished.
    quillo::gl::DebugGroup label(MultiFrameBlendPass::finishLabel(isSuperSampling, sample.sampleIndex));
    return result;
  };
  slots.postEffects = [this](const SampleContext& sample, const BufferPtr& current) {
    // The operation's clip is repacked by position: the switch, the x and y offset, then the x and
    // y scale.
    const OperationClip& clip = sample.operation.clip;
    const OverscanRect overscan{clip.isEnabled, clip.offset[0], clip.offset[1], clip.scale[0], clip.scale[1]};
    auto result = m_post->render(overscan, current ? current->getTexture() : nullptr, sample.renderSettings,
                                 sample.renderer.getGamma());
    return result ? result : current;
  };
  slots.debugShapes = [this](const SampleContext& sample) {
    PrydenRenderer& host = sample.renderer;
    // Each shader lookup may give null and is checked on its own: a missing normal shader drops
    // only the wireframe normals, a missing line shader only the shapes.
    quillo::gl::Shader* lines = host.getShader(PrydenRenderer::ShaderSlot::BasicColorGBuffer);
    PrydenSceneDebugShapes scene(sample.scene, &host.getSamplerCache());
    // The visualisation is built from the dereferenced settings, so these three shared pointers
    // keep the objects alive for as long as it exists, even if the registry gets new ones
    // meanwhile.
    const auto render = registered<RenderDebugSettings>();
    const auto camera = registered<CameraDebugSettings>();
    const auto content = registered<SceneContentMetaData>();
    DebugVisualisation visualisation(*render, *camera, *content, *m_lineDrawer);
    const DebugCameraInfo info = cameraInfo(sample.renderCamera);
    if (quillo::gl::Shader* normals = host.getShader(PrydenRenderer::ShaderSlot::NormalDebug); normals != nullptr) {
      visualisation.renderDebugWireframeNormals(scene, *normals, info);
    }
    if (lines != nullptr) {
      PrydenSceneLighting lightScene(sample.scene);
      ClusteredShadingPass* clusters = host.getClusteredShading();
      // The lambda adds the cluster shapes to the scene's own. The renderer may have no clustered
      // pass; the callback then draws nothing and the remaining shapes are unaffected.
      visualisation.renderDebugShapes(
          &scene, *lines, info, sample.viewCamera,
          [&] {
            if (clusters != nullptr) {
              clusters->renderDebugShapes(lightScene, *lines);
            }
          },
          m_lights->getDefaultLight());
    }
  };
}

// install creates all passes together and release deletes them together, so the check of m_lights
// answers for the other passes and for m_renderer too. Before install and after release the call
// does nothing.
void ShadingSteps::reloadShaders() {
  if (m_lights) {
    // The renderer reloads after either G-buffer switch changed: the shaders that read it follow.
    const GBufferConventions conventions{m_renderer->isReverseZ(), m_renderer->isCompressedNormals()};
    m_lights->setGBufferConventions(conventions);
    m_composition->setGBufferConventions(conventions);
    m_lights->loadShaders();
    m_composition->reloadShaders();
    m_skybox->reloadShaders();
    m_blend->reloadShaders();
    m_post->reloadShaders();
  }
}

// The pointers belong to the passes and end with them. Both passes must exist, so install calls
// this after creating them and release before deleting them.
std::vector<quillo::gl::Shader*> ShadingSteps::debugDefineShaders() const {
  return {m_post->getShader(), m_composition->getCompositionShader()};
}

// Undoes install in reverse: renderer first, passes last. A second call finds m_renderer null,
// skips the renderer's part and resets pointers that are already empty.
void ShadingSteps::release() {
  if (m_renderer != nullptr) {
    m_renderer->removeDebugDefineShaders(debugDefineShaders());
    // The slots are emptied before the passes go, because their callbacks reach the passes through
    // this object and would dereference null pointers in a later frame.
    FrameStepSlots& slots = m_renderer->getStepSlots();
    slots.renderLights = nullptr;
    slots.compositeDirectLight = nullptr;
    slots.renderIndirectLight = nullptr;
    slots.composeLight = nullptr;
    slots.renderSkybox = nullptr;
    slots.compositeSkybox = nullptr;
    slots.multiSampleBlend = nullptr;
    slots.postEffects = nullptr;
    slots.debugShapes = nullptr;
  }
  m_renderer = nullptr;
  m_lights.reset();
  m_composition.reset();
  m_skybox.reset();
  m_blend.reset();
  m_post.reset();
  m_lineDrawer.reset();
}

}  // namespace pryden
