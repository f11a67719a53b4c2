#include "renderer/core/PrydenRenderer.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "base/data/qRuntimeLogger.h"
#include "settings/CameraDebugSettings.h"
#include "settings/FrameInfo.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SSAODebugSettings.h"
#include "settings/ShadowDebugSettings.h"
#include "settings/TraceSettings.h"
#include "gl/DebugGroup.h"
#include "gl/Helper.h"
#include "gl/Info.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/LightShaderLibrary.h"
#include "renderer/common/SceneDrawable.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/core/DebugDefines.h"
#include "renderer/core/FrameSampling.h"
#include "renderer/core/RenderSceneView.h"
#include "renderer/core/detail/RendererSupport.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "renderer/lights/ExtinctionmapRendering.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/LightModel.h"
#include "renderer/lights/LightShaderLibraryAdapter.h"
#include "renderer/lights/ParticipatingMediaPass.h"
#include "renderer/lights/ShadowmapRendering.h"
#include "renderer/output/RenderOutputComposer.h"
#include "renderer/passes/AmbientOcclusionFrame.h"
#include "renderer/passes/HiZPass.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/passes/PhenomenologicalTransparency.h"
#include "renderer/passes/ScreenSpaceReflectionPass.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/Light.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"

namespace pryden {

using renderer_detail::kTag;
using renderer_detail::registered;

namespace {

// Draw-list flags of the G-buffer (managed face culling) and back-face (culling reused, no material
// uniforms) walks.
constexpr std::uint32_t kGBufferDrawMode = 2;
constexpr std::uint32_t kBackfaceDrawMode = 5;

// The scene's opaque list as the depth-peel generator draws it.
class SceneDepthPeels : public IDepthPeelScene {
public:
  explicit SceneDepthPeels(PrydenScene& scene) : m_scene(scene) {}
  void renderOpaqueObjects(quillo::gl::Shader& plain, quillo::gl::Shader* tessellated,
                           const std::function<void(quillo::gl::Shader&)>& setUniforms) override {
    const ShaderVariantPair shaders{&plain, tessellated};
    m_scene.renderOpaqueObjects(
        shaders, [&](quillo::gl::Shader& shader, std::int32_t&) { setUniforms(shader); }, {}, nullptr,
        kBackfaceDrawMode, nullptr);
  }

private:
  PrydenScene& m_scene;
};

}  // namespace

void PrydenRenderer::runTimedPass(FrameInfo& frameInfo, const std::string& name, const std::function<void()>& body) {
  m_stateTracker.runStep(name, nullptr, [&]() { m_steps.run(frameInfo, name, body); });
}

TimedStepRunner PrydenRenderer::timedSteps(FrameInfo& frameInfo) {
  return [this, &frameInfo](const std::string& name, const std::function<void()>& body) {
    runTimedPass(frameInfo, name, body);
  };
}

void PrydenRenderer::reportUnavailable(const std::string& step) {
  if (m_unavailable.insert(step).second) {
    LOG(INFO) << "[" << kTag << "] " << step << " not available";
  }
}

template <typename Slot, typename... Args>
bool PrydenRenderer::runSlot(FrameInfo& frameInfo, const std::string& name, const Slot& slot, Args&&... args) {
  if (!slot) {
    reportUnavailable(name);
    return false;
  }
  runTimedPass(frameInfo, name, [&]() { slot(std::forward<Args>(args)...); });
  return true;
}

void PrydenRenderer::prepareFrame(RenderOutputComposer& composer) {
  const auto trace = registered<TraceSettings>();
  const bool recording = shared::qRuntimeLogger::getInstance().isTracing();
  const auto switches = timingSwitches(*trace, recording);
  m_steps.setSwitches(switches.gpuTiming, switches.gpuTraceEvents);
  const auto& operation = composer.getOperation();
  auto* view = dynamic_cast<RenderSceneView*>(operation.scene);
  if (view == nullptr || operation.camera == nullptr) {
    return;
  }
  prepareScene(view->getScene(), *operation.camera);
}

void PrydenRenderer::prepareScene(PrydenScene& scene, const quillo::cg::Camera& camera) {
  // The shadow cameras first: the maps render from them and the light records copy them. Placing
  // them here keeps every caller of the frame (the engine, the offline render, the benchmark) from
  // rendering a map with a camera that was never placed.
  scene.updateShadowCameras(camera);
  {
    quillo::gl::DebugGroup group("update light buffers");
    scene.getLightBuffer().update(scene, camera, {});
    scene.getVolumeBuffer().update(scene);
  }
  if (m_media) {
    quillo::gl::DebugGroup group("render extinctionmaps");
    renderExtinctionmaps(*m_media, scene, *registered<RenderDebugSettings>());
  }
}

void PrydenRenderer::updateLightsForCamera(ICompositionScene& scene, const quillo::cg::Camera& camera) {
  if (auto* view = dynamic_cast<RenderSceneView*>(&scene)) {
    view->getScene().getLightBuffer().update(view->getScene(), camera, {});
  }
}

void PrydenRenderer::requestFinished(ICompositionScene& scene) {
  if (m_requestFinished) {
    m_requestFinished(scene);
  }
}

void PrydenRenderer::updateAmbientOcclusionPass(const PrydenScene* scene) {
  if (scene == nullptr) {
    return;
  }
  const auto* settings = scene->getRenderSettings();
  if (settings != nullptr && settings->ambientOcclusionEnabled) {
    if (m_aoSelector.update(*this, settings, std::nullopt, *registered<SSAODebugSettings>())) {
      if (auto* ao = m_aoSelector.getPass()) {
        ao->setShaderFeatures(m_reverseZ, m_compressedNormals);
      }
    }
  }
}

void PrydenRenderer::updateDepthPeel() { m_depthPeels.endFrame(); }

void PrydenRenderer::renderShadowmaps(PrydenScene& scene, const quillo::cg::Camera& viewCamera) {
  auto debug = registered<ShadowDebugSettings>();
  if (!m_lightShaders) {
    debug->renderShadowmapsOnce = false;
    return;
  }
  LightShaderLibraryAdapter shaders(*m_lightShaders);
  pryden::renderShadowmaps(scene, shaders, *debug, viewCamera);
}

void PrydenRenderer::renderFrame(const RenderOperationContext& operation, const quillo::cg::Camera& viewCamera) {
  auto* view = dynamic_cast<RenderSceneView*>(operation.scene);
  renderFrame(operation, view != nullptr ? &view->getScene() : nullptr, viewCamera);
}

void PrydenRenderer::renderFrame(const RenderOperationContext& operation, PrydenScene* scene,
                                 const quillo::cg::Camera& viewCamera) {
  if (scene == nullptr || operation.camera == nullptr || operation.frameInfo == nullptr || !m_isInitialized) {
    return;
  }
  auto& camera = *operation.camera;
  auto& frameInfo = *operation.frameInfo;
  // Whatever the caller left bound or enabled, the frame starts and ends at the baseline.
  m_stateTracker.reset("the frame's entry");
  m_stateTracker.runStep("brdf-lut", nullptr, [&]() {
    if (!m_brdfLut.isReady()) {
      m_brdfLut.build(512, 512);
    }
  });
  const auto defaults = std::make_shared<shared::RenderSettings>(quillo::data::Identifier());
  const shared::RenderSettings& settings = scene->getRenderSettings() != nullptr ? *scene->getRenderSettings()
                                                                                 : *defaults;
  FrameSampleSet samples;
  {
    auto startup = shared::qRuntimeLogger::getInstance().beginTrace("Deferred Startup");
    const auto cameraDebug = registered<CameraDebugSettings>();
    if ((cameraDebug->overrideNearPlane || cameraDebug->overrideFarPlane) &&
        camera.getProjectionType() == quillo::cg::ProjectionType::Perspective) {
      const float nearPlane = cameraDebug->overrideNearPlane ? cameraDebug->nearPlane : camera.getNear();
      const float farPlane = cameraDebug->overrideFarPlane ? cameraDebug->farPlane : camera.getFar();
      camera.setPerspective(camera.getVerticalFov(), camera.getAspectRatio(), nearPlane, farPlane,
                            camera.getFilmOffset(), camera.getRenderVerticalFov(), camera.getRenderAspectRatio(),
                            camera.getRenderFilmOffset());
    }
    samples = buildFrameSampleSet(&settings);
    frameInfo.samplingCount = samples.requestedCount;
    m_stateTracker.runStep("clear additive blend", nullptr, [&]() {
      m_additiveBlend.setColorRetained(0, true);
      m_additiveBlend.bind();
      glUseProgram(0);
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      m_additiveBlend.unbind();
    });
    if (samples.samples.size() > 1) {
      quillo::gl::DebugGroup label("Multitap sample count: #" + std::to_string(samples.samples.size()));
    }
  }
  m_stateTracker.runStep("shadow maps", nullptr, [&]() { renderShadowmaps(*scene, viewCamera); });

  const auto sampleCount = static_cast<std::int32_t>(samples.samples.size());
  BufferPtr current;
  BufferPtr skybox;
  {
    auto loop = shared::qRuntimeLogger::getInstance().beginTrace("Super Sample Loop");
    for (std::int32_t i = 0; i < sampleCount; ++i) {
      frameInfo.sampleIndex = i;
      const std::string label = "Super Sample #" + std::to_string(i);
      quillo::gl::DebugGroup group(label);
      auto sampleTrace = shared::qRuntimeLogger::getInstance().beginTrace(label);
      camera.setJitter(sampleJitter(samples.samples[static_cast<std::size_t>(i)], m_width, m_height,
                                    settings.superSamplingFilterSize));
      camera.updateProjection();
      const SampleContext sample{*this,     *scene, camera, viewCamera, frameInfo, operation, settings, i,
                                 sampleCount, samples.weight};
      renderSample(sample, current, skybox);
    }
    // The post steps and the next frame's forward view see the camera as it is, not the last
    // sample's sub-pixel shift.
    camera.setJitter(glm::vec2(0.0f));
    camera.updateProjection();
    m_additiveBlend.dropColorAttachment(0, true);
    m_aoHandle.releaseTextures();
  }
  const SampleContext frame{*this, *scene, camera, viewCamera, frameInfo, operation, settings, 0, sampleCount,
                            samples.weight};
  current = runPostSteps(frame, std::move(current));
  m_gbufferColor.releaseTextures();
  m_finalOutput = std::move(current);
  skybox.reset();
  m_stateTracker.reset("the frame");
}

void PrydenRenderer::renderSample(const SampleContext& sample, BufferPtr& current, BufferPtr& skybox) {
  auto& frameInfo = sample.frameInfo;
  auto& camera = sample.renderCamera;
  const auto& settings = sample.renderSettings;
  const bool first = sample.isFirstSample();
  const glm::vec2 jitter = camera.getJitter();

  m_gbuffer.setAllColorRetained(true);
  m_gbuffer.setDepthRetained(true);
  runTimedPass(frameInfo, "gbuffer-scene", [&]() { renderGBuffer(sample); });
  if (m_slots.debugShapes) {
    runTimedPass(frameInfo, "gbuffer-debug-shapes", [&]() {
      m_gbuffer.bind();
      withReverseZ(camera, [&]() { m_slots.debugShapes(sample); });
      m_gbuffer.unbind();
    });
  } else {
    reportUnavailable("gbuffer-debug-shapes");
  }
  m_gbuffer.dropAllAttachments(true);
  if (first) {
    m_depthPeels.beginFrame(m_gbufferDepth.getBuffer());
  }
  runTimedPass(frameInfo, "backface-depth", [&]() { renderBackfaceDepth(sample); });

  camera.setJitter(glm::vec2(0.0f));
  camera.updateProjection();
  runTimedPass(frameInfo, "ssao", [&]() {
    if (first || settings.ambientOcclusionMode != 3) {
      // The occlusion passes rebuild positions from the G-buffer depth and draw depth peels: they
      // see the camera, and GL, in the depth convention the G-buffer was drawn in.
      withReverseZ(camera, [&]() { renderAmbientOcclusion(sample); });
    }
  });
  if (auto* ao = m_aoSelector.getPass()) {
    ao->releaseInputs();
  }
  if (first) {
    {
      quillo::gl::DebugGroup group("clustered shading culling");
      auto trace = shared::qRuntimeLogger::getInstance().beginTrace("clustered shading culling");
      m_stateTracker.runStep("clustered shading culling", nullptr,
                             [&]() { m_clustered->cullLights(camera, sample.scene.getLightBuffer()); });
    }
    // Disabled volumetrics still note a changed grid request; only an enabled step is timed.
    if (m_media->isEnabled(sample.scene)) {
      runTimedPass(frameInfo, "render participating media",
                   [&]() { m_media->render(sample.scene, camera, m_samplers, sample.operation); });
    } else {
      m_stateTracker.runStep("participating media", nullptr,
                             [&]() { m_media->render(sample.scene, camera, m_samplers, sample.operation); });
    }
    if (m_slots.renderSkybox) {
      quillo::gl::DebugGroup group("Skybox");
      auto trace = shared::qRuntimeLogger::getInstance().beginTrace("Skybox");
      m_stateTracker.runStep("Skybox", nullptr, [&]() { skybox = m_slots.renderSkybox(sample); });
    } else {
      reportUnavailable("Skybox");
    }
  }
  camera.setJitter(jitter);
  camera.updateProjection();

  {
    quillo::gl::DebugGroup group("render direct lights");
    auto trace = shared::qRuntimeLogger::getInstance().beginTrace("render direct lights");
    m_stateTracker.runStep("render direct lights", nullptr, [&]() {
      m_lightAndShadow.retainColorAttachments({0, 1, 2, 3});
      m_lightAndShadow.bind();
      clearLightAccumulation();
      glViewport(0, 0, m_width, m_height);
      (void)runSlot(frameInfo, "Lights", m_slots.renderLights, sample);
      m_lightAndShadow.unbind();
      m_lightAndShadow.dropColorAttachments({0, 1, 2, 3}, true);
    });
  }
  (void)runSlot(frameInfo, "composite-direct-light", m_slots.compositeDirectLight, sample);
  runTimedPass(frameInfo, "transparent-gbuffer", [&]() {
    if (sample.scene.hasTransparentMaterials() && m_slots.renderTransparentObjects) {
      m_slots.renderTransparentObjects(sample);
    } else if (sample.scene.hasTransparentMaterials()) {
      reportUnavailable("transparent-gbuffer");
    }
  });
  // Its G-buffer registration received attachments 2 and 4 whether or not the step ran.
  if (m_transparency) {
    m_transparency->releaseInputs();
  }
  m_indirectLight.setAllColorRetained(true);
  (void)runSlot(frameInfo, "indirect-light", m_slots.renderIndirectLight, sample);
  if (m_slots.subSurfaceScattering) {
    runTimedPass(frameInfo, "subSurfaceScattering", [&]() {
      glViewport(0, 0, m_width, m_height);
      m_slots.subSurfaceScattering(sample);
    });
  } else {
    reportUnavailable("subSurfaceScattering");
  }
  if (sample.scene.hasSsrMaterials() && settings.reflectionEnabled) {
    if (first && m_hiz) {
      runTimedPass(frameInfo, "hiz-pass", [&]() { m_hiz->render(m_reverseZ, camera.getNear(), camera.getFar()); });
      if (m_hizVisibility) {
        runTimedPass(frameInfo, "hiz-visibility-zpass", [&]() { m_hizVisibility->render(m_hiz->getTexture()); });
      }
    }
    const quillo::gl::Texture* visibility = m_hiz && m_hizVisibility ? m_hizVisibility->getTexture() : nullptr;
    (void)runSlot(frameInfo, "ssr", m_slots.screenSpaceReflections, sample, visibility);
  }
  m_indirectLight.dropAllColorAttachments(true);
  if (m_hiz) {
    m_hiz->releaseInputs();
  }
  // The reflection pass's registrations receive the G-buffer in every sample, whether or not
  // the step ran.
  if (m_reflections) {
    m_reflections->releaseInputs();
  }
  if (m_slots.composeLight) {
    runTimedPass(frameInfo, "composite-light-pass",
                 [&]() { current = m_slots.composeLight(sample, m_media->isEnabled(sample.scene)); });
  } else {
    reportUnavailable("composite-light-pass");
  }
  m_directLightHandle.releaseTextures();
  m_indirectLightHandle.releaseTextures();
  m_subSurfaceHandle.releaseTextures();
  if (first && settings.ambientOcclusionEnabled && settings.ambientOcclusionMode == 3) {
    runTimedPass(frameInfo, "copy-prev-depth", [&]() { copyPreviousDepth(); });
  }
  m_gbufferDepth.releaseTexture();
  m_lightAndShadowHandle.releaseTextures();
  m_backfaceDepthHandle.releaseTexture();
  m_gbufferColor.releaseTextures({0, 1, 3, 4, 5, 7});
  if (m_slots.compositeSkybox) {
    runTimedPass(frameInfo, "skybox-opaque-compositing",
                 [&]() { current = m_slots.compositeSkybox(sample, current, skybox); });
  } else {
    reportUnavailable("skybox-opaque-compositing");
  }
  runTimedPass(frameInfo, "composite-transparent-objs", [&]() {
    if (sample.scene.hasTransparentMaterials() && m_slots.compositeTransparentObjects) {
      current = m_slots.compositeTransparentObjects(sample, current);
    }
  });
  if (m_slots.multiSampleBlend) {
    runTimedPass(frameInfo, "multi-sample-output-blending (+alpha)",
                 [&]() { current = m_slots.multiSampleBlend(sample, current); });
  } else {
    reportUnavailable("multi-sample-output-blending (+alpha)");
  }
}

void PrydenRenderer::renderGBuffer(const SampleContext& sample) {
  const auto debug = registered<RenderDebugSettings>();
  m_gbuffer.bind();
  glViewport(0, 0, m_width, m_height);
  withReverseZ(sample.renderCamera, [&]() {
    glUseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!debug->showScene) {
      return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (auto* lightShapes = getShader(ShaderSlot::GBuffer)) {
      quillo::gl::DebugGroup group("LightShapes");
      setCameraUniforms(*lightShapes, sample.renderCamera, sample.operation.faceIndex, &sample.scene);
      sample.scene.renderLightShapes(*lightShapes, sample.renderCamera, true);
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    m_drawnObjects = 0;
    // Front to back, so hidden fragments fail the early depth test; later passes of this sample
    // walk the same order.
    sample.scene.sortOpaqueFrontToBack(sample.renderCamera.getViewMatrix());
    ShaderVariantPair shaders{getShader(ShaderSlot::PrimitiveGBuffer), getShader(ShaderSlot::TessellatedGBuffer)};
    shaders.specialise = [this](quillo::gl::Shader& selected, const Material& material) {
      return getGBufferProgram(selected, material);
    };
    const auto visibility = m_visibility;
    sample.scene.renderOpaqueObjects(
        shaders,
        [&](quillo::gl::Shader& shader, std::int32_t&) {
          setCameraUniforms(shader, sample.renderCamera, sample.operation.faceIndex, &sample.scene);
        },
        [&](const PolygonObject& object) {
          const bool drawn = !visibility || visibility(object.getAabb());
          m_drawnObjects += drawn ? 1 : 0;
          return drawn;
        },
        nullptr, kGBufferDrawMode, &m_samplers);
  });
  m_gbuffer.unbind();
}

void PrydenRenderer::renderBackfaceDepth(const SampleContext& sample) {
  glViewport(0, 0, m_backfaceDepth.getWidth(), m_backfaceDepth.getHeight());
  m_backfaceDepth.bind();
  withReverseZ(sample.renderCamera, [&]() {
    glUseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    GLint cullMode = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    const ShaderVariantPair shaders{getShader(ShaderSlot::BackfaceDepth),
                                    getShader(ShaderSlot::TessellatedBackfaceDepth)};
    sample.scene.renderOpaqueObjects(
        shaders,
        [&](quillo::gl::Shader& shader, std::int32_t&) {
          setCameraUniforms(shader, sample.renderCamera, sample.operation.faceIndex, &sample.scene);
        },
        {}, nullptr, kBackfaceDrawMode, &m_samplers);
    glCullFace(static_cast<GLenum>(cullMode));
  });
  m_backfaceDepth.unbind();
}

void PrydenRenderer::renderAmbientOcclusion(const SampleContext& sample) {
  auto* pass = m_aoSelector.getPass();
  if (pass == nullptr) {
    return;
  }
  if (sample.renderSettings.ambientOcclusionEnabled) {
    SceneDepthPeels peelScene(sample.scene);
    DepthPeelFrameSource peels(m_depthPeels, peelScene);
    const auto debug = registered<SSAODebugSettings>();
    const auto* cameraSettings = sample.scene.getSceneDescription().getCamera().get();
    AmbientOcclusionFrame frame{
        AoViewRecord{0, static_cast<std::uint32_t>(m_width), static_cast<std::uint32_t>(m_height)},
        sample.renderCamera,
        &sample.renderSettings,
        cameraSettings != nullptr && cameraSettings->sphericalEnabled,
        *debug,
        AoFrameState{sample.frameInfo.live, sample.frameInfo.historyReset, sample.frameInfo.outputRequested,
                     sample.frameInfo.renderMode},
        &peels};
    pass->render(frame);
  }
  pass->releaseInputs();
}

void PrydenRenderer::clearLightAccumulation() {
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glClearBufferfv(GL_COLOR, 0, zero);
  glClearBufferfv(GL_COLOR, 1, zero);
  glClearBufferfv(GL_COLOR, 2, one);
  glClearBufferfv(GL_COLOR, 3, zero);
}

void PrydenRenderer::copyPreviousDepth() {
  const auto* source = m_gbufferDepth.getTexture();
  const auto destination = m_prevFrameDepth.getDepthTexture();
  if (source == nullptr || destination == nullptr) {
    return;
  }
  glCopyImageSubData(source->getTextureId(), GL_TEXTURE_2D, 0, 0, 0, 0, destination->getTextureId(), GL_TEXTURE_2D, 0, 0, 0, 0,
                     std::min(m_width, m_prevFrameDepth.getWidth()), std::min(m_height, m_prevFrameDepth.getHeight()),
                     1);
}

}  // namespace pryden
