/*
 * Prepares a scene for rendering and then runs one frame as phases: once before the samples, once
 * per super sample with a jittered camera, and once after them. Preparation places the shadow
 * cameras before it fills the light buffer, because the light records copy those cameras. The
 * phase steps communicate through a FrameResults object that each SampleContext points to, and its
 * current image becomes m_finalOutput. The geometry steps in the second half share the sample's
 * camera, the object order set by the G-buffer step, and the m_samplers set.
 */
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
#include "renderer/common/RenderStateScope.h"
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
  // The generator's uniform callback is wrapped to fit the draw list's signature, dropping the
  // integer argument. No object filter and no samplers are passed, so m_visibility has no
  // influence on the peels. The tessellated shader may be null.
  void renderOpaqueObjects(quillo::gl::Shader& plain, quillo::gl::Shader* tessellated,
                           const std::function<void(quillo::gl::Shader&)>& setUniforms) override {
    const ShaderVariantPair shaders{&plain, tessellated};
    m_scene.renderOpaqueObjects(
        shaders, [&](quillo::gl::Shader& shader, std::int32_t&) { setUniforms(shader); }, {}, nullptr,
        kBackfaceDrawMode, nullptr);
  }

private:
  // Borrowed, so the scene must outlive this adapter; renderAmbientOcclusion keeps the adapter on
  // its stack for a single render call.
  PrydenScene& m_scene;
};

}  // namespace

// The body runs inside the timed step, which itself runs inside the state tracker's step, so both
// record it under the same name.
void PrydenRenderer::runTimedPass(FrameInfo& frameInfo, const std::string& name, const std::function<void()>& body) {
  m_stateTracker.runStep(name, nullptr, [&]() { m_steps.run(frameInfo, name, body); });
}

// The returned callable captures this renderer and frameInfo by reference, so it must not be kept
// beyond the life of either.
TimedStepRunner PrydenRenderer::timedSteps(FrameInfo& frameInfo) {
  return [this, &frameInfo](const std::string& name, const std::function<void()>& body) {
    runTimedPass(frameInfo, name, body);
  };
}

// insert reports true only for a name not yet in the set, so a step that is missing every frame is
// logged once instead of flooding the log.
void PrydenRenderer::reportUnavailable(const std::string& step) {
  if (m_unavailable.insert(step).second) {
    LOG(INFO) << "[" << kTag << "] " << step << " not available";
  }
}

void PrydenRenderer::prepareFrame(RenderOutputComposer& composer) {
  const auto trace = registered<TraceSettings>();
  const bool recording = shared::qRuntimeLogger::getInstance().isTracing();
  const auto switches = timingSwitches(*trace, recording);
  // Set ahead of the early return below, so the timing switches follow the trace settings even for
  // an operation that has no scene or camera to prepare.
  m_steps.setSwitches(switches.gpuTiming, switches.gpuTraceEvents);
  const auto& operation = composer.getOperation();
  // The cast gives null both for a null scene and for a scene of another type, so one check covers
  // the two cases.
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
  // Comes after the volume buffer update, so the maps are rendered with this frame's volume data
  // already in place.
  if (m_media) {
    quillo::gl::DebugGroup group("render extinctionmaps");
    renderExtinctionmaps(*m_media, scene, *registered<RenderDebugSettings>());
  }
}

// Refreshes only the light records for another camera. Shadow cameras, the volume buffer and
// extinction maps stay as prepareScene left them, and scenes of other types are ignored.
void PrydenRenderer::updateLightsForCamera(ICompositionScene& scene, const quillo::cg::Camera& camera) {
  if (auto* view = dynamic_cast<RenderSceneView*>(&scene)) {
    view->getScene().getLightBuffer().update(view->getScene(), camera, {});
  }
}

void PrydenRenderer::requestFinished(ICompositionScene& scene) {
  // The callback is optional, and calling an empty std::function would throw.
  if (m_requestFinished) {
    m_requestFinished(scene);
  }
}

// Turning occlusion off does not remove an existing pass here; the selector is simply not updated.
// renderAmbientOcclusion therefore checks the setting again before it renders.
void PrydenRenderer::updateAmbientOcclusionPass(const PrydenScene* scene) {
  if (scene == nullptr) {
    return;
  }
  const auto* settings = scene->getRenderSettings();
  if (settings != nullptr && settings->ambientOcclusionEnabled) {
    // The depth and normal conventions are handed over only when update returns true, and the pass
    // is still checked for null after that.
    if (m_aoSelector.update(*this, settings, std::nullopt, *registered<SSAODebugSettings>())) {
      if (auto* ao = m_aoSelector.getPass()) {
        ao->setShaderFeatures(m_reverseZ, m_compressedNormals);
      }
    }
  }
}

// Closes the frame for the peel generator that renderAmbientOcclusion offers to the occlusion pass
// through DepthPeelFrameSource.
void PrydenRenderer::updateDepthPeel() { m_depthPeels.endFrame(); }

void PrydenRenderer::renderShadowmaps(PrydenScene& scene, const quillo::cg::Camera& viewCamera) {
  auto debug = registered<ShadowDebugSettings>();
  if (!m_lightShaders) {
    // Without light shaders nothing can be rendered, so the one-time request is dropped rather
    // than left pending.
    debug->renderShadowmapsOnce = false;
    return;
  }
  LightShaderLibraryAdapter shaders(*m_lightShaders);
  // The qualification is required: inside this member function the plain name would find the
  // member, which hides the free function.
  pryden::renderShadowmaps(scene, shaders, *debug, viewCamera);
}

void PrydenRenderer::renderFrame(const RenderOperationContext& operation, const quillo::cg::Camera& viewCamera) {
  auto* view = dynamic_cast<RenderSceneView*>(operation.scene);
  // A scene that is not a RenderSceneView becomes a null pointer here, and the overload below
  // turns that into an early return.
  renderFrame(operation, view != nullptr ? &view->getScene() : nullptr, viewCamera);
}

void PrydenRenderer::renderFrame(const RenderOperationContext& operation, PrydenScene* scene,
                                 const quillo::cg::Camera& viewCamera) {
  // Returning here leaves m_finalOutput untouched, so it still holds whatever an earlier frame
  // stored.
  if (scene == nullptr || operation.camera == nullptr || operation.frameInfo == nullptr || !m_isInitialized) {
    return;
  }
  auto& camera = *operation.camera;
  auto& frameInfo = *operation.frameInfo;
  // Whatever the caller left bound or enabled, the frame starts and ends at the baseline.
  m_stateTracker.reset("the frame's entry");
  // settings may refer to this object, so the shared pointer has to stay in scope until the last
  // phase has run.
  const auto defaults = std::make_shared<shared::RenderSettings>(quillo::data::Identifier());
  const shared::RenderSettings& settings = scene->getRenderSettings() != nullptr ? *scene->getRenderSettings()
                                                                                 : *defaults;
  FrameSampleSet samples;
  {
    auto startup = shared::qRuntimeLogger::getInstance().beginTrace("Deferred Startup");
    const auto cameraDebug = registered<CameraDebugSettings>();
    // Each plane is overridden on its own: with only the near plane set to 0.5 on a camera
    // spanning 0.1 to 100, the result spans 0.5 to 100. Other projection types are skipped because
    // setPerspective would replace them.
    if ((cameraDebug->overrideNearPlane || cameraDebug->overrideFarPlane) &&
        camera.getProjectionType() == quillo::cg::ProjectionType::Perspective) {
      const float nearPlane = cameraDebug->overrideNearPlane ? cameraDebug->nearPlane : camera.getNear();
      const float farPlane = cameraDebug->overrideFarPlane ? cameraDebug->farPlane : camera.getFar();
      camera.setPerspective(camera.getVerticalFov(), camera.getAspectRatio(), nearPlane, farPlane,
                            camera.getFilmOffset(), camera.getRenderVerticalFov(), camera.getRenderAspectRatio(),
                            camera.getRenderFilmOffset());
    }
    samples = buildFrameSampleSet(&settings);
    // This publishes the requested count; the loop below runs over the actual list, whose size
    // goes into sampleCount.
    frameInfo.samplingCount = samples.requestedCount;
    if (samples.samples.size() > 1) {
      quillo::gl::DebugGroup label("Multitap sample count: #" + std::to_string(samples.samples.size()));
    }
  }
  const auto sampleCount = static_cast<std::int32_t>(samples.samples.size());
  FrameResults results;
  // Context for the phases outside the loop. It carries sample index 0 and points to the same
  // results as the per-sample contexts, so the last phase sees what the samples produced.
  const SampleContext frame{*this,       *scene, camera, viewCamera, frameInfo, operation, settings, 0,
                            sampleCount, samples.weight, &results};
  runPhase(FramePhase::BeforeSamples, frame);
  {
    auto loop = shared::qRuntimeLogger::getInstance().beginTrace("Super Sample Loop");
    for (std::int32_t i = 0; i < sampleCount; ++i) {
      // Stays at the last index once the loop ends, for example 3 after four samples.
      frameInfo.sampleIndex = i;
      const std::string label = "Super Sample #" + std::to_string(i);
      quillo::gl::DebugGroup group(label);
      auto sampleTrace = shared::qRuntimeLogger::getInstance().beginTrace(label);
      // The jitter must be set before updateProjection, so that all steps of this sample render
      // with the same sub-pixel shift.
      camera.setJitter(sampleJitter(samples.samples[static_cast<std::size_t>(i)], m_width, m_height,
                                    settings.superSamplingFilterSize));
      camera.updateProjection();
      const SampleContext sample{*this,       *scene, camera, viewCamera, frameInfo, operation, settings, i,
                                 sampleCount, samples.weight, &results};
      runPhase(FramePhase::Sample, sample);
    }
    // The post steps and the next frame's forward view see the camera as it is, not the last
    // sample's sub-pixel shift.
    camera.setJitter(glm::vec2(0.0f));
    camera.updateProjection();
    // Runs after the last sample and before the AfterSamples steps begin.
    applyLifetimes(m_sequence->getAfterSamples());
  }
  runPhase(FramePhase::AfterSamples, frame);
  // Taken only after the last phase, because its steps still reach results through the context and
  // can replace the current image.
  m_finalOutput = std::move(results.current);
  results.skybox.reset();
  m_stateTracker.reset("the frame");
}

void PrydenRenderer::renderGBuffer(const SampleContext& sample) {
  const auto debug = registered<RenderDebugSettings>();
  m_gbuffer.bind();
  withReverseZ(sample.renderCamera, [&]() {
    RenderStateScope states;
    RenderState cleared = states.base();
    cleared.viewport = {0, 0, m_width, m_height};
    // glClear respects the depth mask, so without depth writes the old depth would survive the
    // clear.
    cleared.isDepthWrite = true;
    states.use(cleared);
    glUseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Checked after the clear, so hiding the scene gives an empty G-buffer instead of the previous
    // image. The return leaves only the lambda, and unbind below still runs.
    if (!debug->showScene) {
      return;
    }
    // The light shapes draw both sides (their draw list culls the one-sided ones itself), the
    // objects with back faces culled, each object's own culling aside.
    RenderState shapes = cleared;
    shapes.isDepthTest = true;
    // Blending would mix the stored surface values of overlapping objects instead of keeping those
    // of the nearest one.
    for (auto& blend : shapes.blend) {
      blend.isEnabled = false;
    }
    states.use(shapes);
    if (auto* lightShapes = getShader(ShaderSlot::GBuffer)) {
      quillo::gl::DebugGroup group("LightShapes");
      setCameraUniforms(*lightShapes, sample.renderCamera, sample.operation.faceIndex, &sample.scene);
      sample.scene.renderLightShapes(*lightShapes, sample.renderCamera, true);
    }
    RenderState objects = shapes;
    objects.isCullFace = true;
    objects.cullFace = GL_BACK;
    states.use(objects);
    // Reset for each G-buffer pass, so after several super samples the count covers the last one,
    // not their sum.
    m_drawnObjects = 0;
    // Front to back, so hidden fragments fail the early depth test; later passes of this sample
    // walk the same order.
    sample.scene.sortOpaqueFrontToBack(sample.renderCamera.getViewMatrix());
    ShaderVariantPair shaders{getShader(ShaderSlot::PrimitiveGBuffer), getShader(ShaderSlot::TessellatedGBuffer)};
    // Lets the draw list exchange the selected shader for a program chosen by the object's
    // material.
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

// Draws without the visibility filter, so objects that the G-buffer step rejected are still
// submitted here. The list is not sorted again; it keeps the order renderGBuffer set for this
// sample.
void PrydenRenderer::renderBackfaceDepth(const SampleContext& sample) {
  m_backfaceDepth.bind();
  withReverseZ(sample.renderCamera, [&]() {
    // The nearest back faces: front faces culled.
    RenderStateScope states;
    // The viewport follows the target's own size rather than m_width and m_height.
    states.use(states.base().drawingDepth(m_backfaceDepth.getWidth(), m_backfaceDepth.getHeight(), GL_FRONT));
    glUseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const ShaderVariantPair shaders{getShader(ShaderSlot::BackfaceDepth),
                                    getShader(ShaderSlot::TessellatedBackfaceDepth)};
    sample.scene.renderOpaqueObjects(
        shaders,
        [&](quillo::gl::Shader& shader, std::int32_t&) {
          setCameraUniforms(shader, sample.renderCamera, sample.operation.faceIndex, &sample.scene);
        },
        {}, nullptr, kBackfaceDrawMode, &m_samplers);
  });
  m_backfaceDepth.unbind();
}

void PrydenRenderer::renderAmbientOcclusion(const SampleContext& sample) {
  auto* pass = m_aoSelector.getPass();
  if (pass == nullptr) {
    return;
  }
  if (sample.renderSettings.ambientOcclusionEnabled) {
    // Both helpers live on this stack frame and the frame record holds a pointer to the second, so
    // they are valid only during the render call.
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
  // Runs even when the setting is off, so a pass left from an earlier update does not hold on to
  // its inputs.
  pass->releaseInputs();
}

// Acts on the draw framebuffer bound by the caller, which must have four colour buffers. Each is
// cleared by index because buffer 2 starts at one and the others at zero, which a single glClear
// with one colour cannot do.
void PrydenRenderer::clearLightAccumulation() {
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glClearBufferfv(GL_COLOR, 0, zero);
  glClearBufferfv(GL_COLOR, 1, zero);
  glClearBufferfv(GL_COLOR, 2, one);
  glClearBufferfv(GL_COLOR, 3, zero);
}

// Copies texels directly between the textures, with no framebuffer binding or shader. The G-buffer
// depth must already be rendered, and the two formats must be compatible for glCopyImageSubData.
void PrydenRenderer::copyPreviousDepth() {
  const auto* source = m_gbufferDepth.getTexture();
  const auto destination = m_prevFrameDepth.getDepthTexture();
  if (source == nullptr || destination == nullptr) {
    return;
  }
  // The region is the smaller of both sizes, since OpenGL rejects a copy that reaches outside
  // either image. A 1920x1080 source and a 1280x720 destination copy 1280x720 texels from the
  // origin, cropped and not scaled.
  glCopyImageSubData(source->getTextureId(), GL_TEXTURE_2D, 0, 0, 0, 0, destination->getTextureId(), GL_TEXTURE_2D, 0, 0, 0, 0,
                     std::min(m_width, m_prevFrameDepth.getWidth()), std::min(m_height, m_prevFrameDepth.getHeight()),
                     1);
}

}  // namespace pryden
