/*
 * Fills a 3D grid over the camera's view with the density of the scene's volumes, lights it and
 * accumulates it along the depth. render plans the runs of a frame; each draws the media anew and
 * lets computeScattering blend its light with the history of the same face, then one accumulation
 * writes the finished volume into a texture apart from that history. m_dispatch ties the targets,
 * shader macros and group counts together, so a change to it rebuilds targets and shaders before a
 * run starts. generateMedia gets its camera, target and grid as arguments, which lets extinction
 * maps use it too.
 */
#include "renderer/lights/ParticipatingMediaPass.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "base/cg/Camera.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/FrameInfo.h"
#include "settings/HardwareCapabilities.h"
#include "settings/SettingsRegistry.h"
#include "gl/DebugGroup.h"
#include "gl/Helper.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/IClusteredLightsProvider.h"
#include "renderer/lights/IMediaScene.h"
#include "renderer/lights/PrydenVolumeBuffer.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/targets/ShadowMemoryManager.h"
#include "renderer/targets/FramebufferObject.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

using quillo::cg::Camera;
using quillo::cg::ProjectionType;
using quillo::gl::Shader;
using quillo::gl::Texture;
using quillo::gl::TextureFormat;

const TextureFormat kMediaFormat{GL_TEXTURE_3D, false, GL_RG16F, GL_RG, GL_FLOAT};
// Shared by the history, the ping-pong pair and the accumulated output. computeScattering swaps or
// copies between the history and the pair, which needs the same format and extent on both sides.
const TextureFormat kScatteringFormat{GL_TEXTURE_3D, false, GL_RGBA16F, GL_RGBA, GL_FLOAT};
constexpr const char* kMediaVertex = "data/basic.vs";
constexpr const char* kMediaGeometry = "data/Volumetrics/participatingMedia.gs";
constexpr const char* kMediaFragment = "data/Volumetrics/participatingMedia.fs";
constexpr const char* kScatteringFile = "data/Volumetrics/scattering.comp";
constexpr const char* kAccumulationFile = "data/Volumetrics/accumulation.comp";
// The lowest of the three fixed units. computeScattering unbinds from here up to the extinction
// map's unit, so a texture moved below this number would stay bound.
constexpr int kLtcUnit = 12;
constexpr int kPreviousFrameUnit = 13;
constexpr int kMediaUnit = 14;

// Not owned: whoever sets it has to reset it to null before the recorder goes away. It also sees
// the media drawn for extinction maps, which a pass's own m_recorder does not.
IVolumetricsRecorder* g_sharedRecorder = nullptr;

bool isOrthographic(const Camera& camera) { return camera.getProjectionType() == ProjectionType::Orthographic; }

// A program still linking is waited for: the volumetric steps run once per frame and need it now.
bool prepareProgram(Shader* shader) {
  if (shader == nullptr) {
    return false;
  }
  if (shader->getBuildStatus() == quillo::gl::ShaderBuildStatus::Linking) {
    shader->waitUntilCompiled();
    static_cast<void>(shader->compilingFinished());
  }
  // Any other state, such as a failed build, makes the caller skip its step.
  return shader->getBuildStatus() == quillo::gl::ShaderBuildStatus::Linked;
}

float densityScale(const IMediaScene& scene) {
  const shared::RenderSettings* settings = scene.getRenderSettings();
  return (settings != nullptr ? settings->densityScale : 0.001f) * 0.01f;
}

void setFrustumUniforms(Shader& shader, const FroxelFrustum& frustum) {
  if (frustum.isOrthographic) {
    shader.setUniform("uCameraWidth", frustum.size.x);
    shader.setUniform("uCameraHeight", frustum.size.y);
    shader.setUniform("uCameraCenter", frustum.centre);
  } else {
    shader.setUniform("uFovY", frustum.verticalFov);
    shader.setUniform("uAspect", frustum.aspect);
  }
}

// A plain cast would turn -1 into 4294967295; here it becomes 0.
std::uint32_t toRequest(std::int32_t value) { return static_cast<std::uint32_t>(std::max(value, 0)); }

}  // namespace

// The first index is the projection and the second SCATTERING_ONLY. generateMedia picks a program
// by the same two indices, so the loops and the table of names have to change with it. Programs
// may still be linking when the constructor returns; prepareProgram waits for them at their first
// use.
MediaShaders::MediaShaders() {
  const quillo::gl::ShaderFiles files{kMediaVertex, kMediaFragment, kMediaGeometry, "", "", ""};
  const char* names[2][2] = {{"Participating Media", "Participating Media (Only Scatter)"},
                             {"Orthographic Participating Media", "Orthographic Participating Media (Only Scatter)"}};
  for (int ortho = 0; ortho < 2; ++ortho) {
    for (int variant = 0; variant < 2; ++variant) {
      quillo::gl::MacroDefinitions definitions{{"SCATTERING_ONLY", variant == 0 ? "0" : "1"}};
      if (ortho == 1) {
        definitions["NUM_JITTER_SAMPLES"] = "8";
        definitions["ORTHOGRAPHIC_PROJECTION"] = "";
      }
      programs[ortho][variant] = Shader::create(names[ortho][variant], files, definitions, {});
    }
  }
  reload();
}

MediaShaders::~MediaShaders() = default;

// Takes effect for each holder at once, because passes and extinction maps share one MediaShaders.
void MediaShaders::reload() {
  for (auto& row : programs) {
    for (auto& program : row) {
      static_cast<void>(Shader::loadAndCompile(program.get(), false));
    }
  }
}

void ParticipatingMediaPass::setSharedRecorder(IVolumetricsRecorder* recorder) { g_sharedRecorder = recorder; }

// The static pointer is weak, so the programs go with their last holder. generateMedia asks here
// at each call, which is why a pass or map keeps a shared pointer of its own: without one, four
// programs would be compiled for every call.
std::shared_ptr<MediaShaders> ParticipatingMediaPass::acquireMediaShaders() {
  static std::weak_ptr<MediaShaders> shared;
  std::shared_ptr<MediaShaders> shaders = shared.lock();
  if (shaders == nullptr) {
    shaders = std::make_shared<MediaShaders>();
    shared = shaders;
  }
  return shaders;
}

ParticipatingMediaPass::ParticipatingMediaPass(IClusteredLightsProvider& clusters, SamplerCache& samplers,
                                               SettingsRegistry& registry)
    : m_clusters(clusters),
      m_registry(registry),
      m_mediaTarget(std::make_unique<FramebufferObject>("Participating Media Buffer")) {
  m_linearSampler = samplers.getSampler(samplers::clampToEdgeLinearSampler());
  m_pointSampler = samplers.getSampler(samplers::clampToEdgeNearestPointSampler());
  // The grid and thread count have to be known before createTargets sizes the textures and
  // loadShaders writes the threads into the macros.
  m_dispatch.update(hardware());
  createTargets();
  loadShaders();
}

ParticipatingMediaPass::~ParticipatingMediaPass() = default;

HardwareCapabilities ParticipatingMediaPass::hardware() const {
  // Copied out, since the shared pointer is a temporary and may be the sole owner of the defaults
  // used when nothing is registered.
  return *m_registry.get<HardwareCapabilities>(std::make_shared<HardwareCapabilities>());
}

// A true result also promises that the scene has render settings; render uses that pointer without
// another test.
bool ParticipatingMediaPass::isEnabled(const IMediaScene& scene) const {
  const shared::RenderSettings* settings = scene.getRenderSettings();
  // The registered switch, not the culling pass's copy of it: the frame's preparation (the
  // extinction maps) asks before the frame's culling has taken the settings over, and the copy
  // would hold last frame's value, so the maps of a first frame would render one frame late.
  static const std::shared_ptr<ClusteredShadingSettings> unregistered = std::make_shared<ClusteredShadingSettings>();
  const auto clustered = m_registry.get<ClusteredShadingSettings>(unregistered);
  return scene.getVolumeBuffer().getVolumeCount() > 0 && settings != nullptr && settings->volumetricsEnabled &&
         clustered->activateClusteredShading;
}

// Keeps the volumetric far clip between the near and far planes: with near 0.1 and far 1000, a
// clip of 200 stays and 5000 becomes 1000. An infinite clip gives the far plane, as the omni
// extinction maps use it. A far plane before the near one is replaced by near + 0.01, because
// std::clamp needs its lower bound not to exceed the upper.
float ParticipatingMediaPass::volumetricRange(const Camera& camera) {
  const float nearPlane = camera.getNear();
  const float high = camera.getFar() >= nearPlane ? camera.getFar() : nearPlane + 0.01f;
  return std::clamp(camera.getVolumetricsFarClip(), nearPlane, std::max(high, nearPlane));
}

// Gives the scene camera's frustum without its overscan. An overscan of 25 percent gives keep =
// 100 / 125 = 0.8, so an orthographic window 20 wide becomes 16 around the same centre. In
// perspective the tangent is scaled and not the angle: 90 degrees become 2 * atan(0.8), about
// 77.3. For another camera keep stays 1.
FroxelFrustum ParticipatingMediaPass::froxelFrustum(const Camera& camera, const IMediaScene& scene) {
  FroxelFrustum frustum;
  frustum.isOrthographic = isOrthographic(camera);
  glm::vec2 overscan(0.0f);
  const shared::RenderSettings* settings = scene.getRenderSettings();
  if (settings != nullptr && camera.getId() == scene.getSceneCameraId()) {
    overscan = glm::vec2(settings->viewport.overscanPercent);
  }
  const glm::vec2 keep = 100.0f / (100.0f + glm::max(overscan, glm::vec2(0.0f)));
  if (frustum.isOrthographic) {
    const quillo::cg::ViewWindow& window = camera.getNearPlaneWindow();
    frustum.size = glm::vec2(std::abs(window.right - window.left), std::abs(window.top - window.bottom)) * keep;
    frustum.centre = glm::vec2(window.right + window.left, window.top + window.bottom) * 0.5f;
  } else {
    const float fov = camera.getVerticalFov();
    frustum.verticalFov = 2.0f * std::atan(std::tan(fov * 0.5f) * keep.y);
    // Width shrinks by keep.x and height by keep.y, so equal overscan on both axes leaves the
    // aspect as it was.
    frustum.aspect = camera.getAspectRatio() * keep.x / keep.y;
  }
  return frustum;
}

// Returns an offset in x and y and a scale in z and w; an enabled clip takes precedence over the
// overscan. For kind 2, an amount of 200, a size of 1200 and 20 percent give an offset of 100 /
// 1200 = 0.083 and a scale of 100 / 120 = 0.833.
glm::vec4 ParticipatingMediaPass::getFroxelProjectionParams(const RenderOperationContext& context,
                                                            const IMediaScene& scene, const Camera&) const {
  if (context.clip.isEnabled) {
    return {context.clip.offset[0], context.clip.offset[1], context.clip.scale[0], context.clip.scale[1]};
  }
  const shared::RenderSettings* settings = scene.getRenderSettings();
  if (context.kind == 2 && settings != nullptr) {
    const shared::OverscannedViewport viewport = settings->getOverscannedViewport();
    const glm::vec2 size = glm::max(glm::vec2(viewport.size), glm::vec2(1.0f));
    const glm::vec2 percent = glm::vec2(settings->viewport.overscanPercent);
    return {static_cast<float>(viewport.amount.x) * 0.5f / size.x, static_cast<float>(viewport.amount.y) * 0.5f / size.y,
            100.0f / (100.0f + percent.x), 100.0f / (100.0f + percent.y)};
  }
  return {0.0f, 0.0f, 1.0f, 1.0f};
}

// A changed projection resets the history of a perspective camera but not of an orthographic one,
// which keeps blending while its window changes. A dirty dispatch has to reset, because
// createTargets then throws the history textures away.
bool ParticipatingMediaPass::needsHistoryReset(const HistoryResetInputs& inputs) {
  return !inputs.hasEntry || inputs.isDirty || inputs.frameRequestsReset ||
         (!inputs.isOrthographic && inputs.projectionChanged) || inputs.cameraChanged;
}

std::vector<ParticipatingMediaPass::ScatteringIteration> ParticipatingMediaPass::planScattering(
    const FramePlanInputs& inputs) {
  // The weights of a running mean: 0, 1/2, 2/3, 3/4 and so on. After run i each of the i + 1 runs
  // counts 1 / (i + 1), and the weight 0 of run 0 drops whatever the history held.
  const auto blend = [](std::int32_t i) { return i == 0 ? 0.0f : 1.0f - 1.0f / static_cast<float>(i + 1); };
  std::vector<ScatteringIteration> plan;
  // Output takes its whole mean of eight runs within one frame. The branch below takes one run a
  // frame instead and leaves the counting to the caller's blendIndex.
  if (inputs.outputRequested) {
    for (std::int32_t i = 0; i < 8; ++i) {
      plan.push_back({static_cast<std::uint32_t>(i), inputs.jitterRadius, blend(i)});
    }
  } else if (inputs.renderMode == 3 && inputs.blendIndex >= 0) {
    plan.push_back({static_cast<std::uint32_t>(inputs.blendIndex), inputs.jitterRadius, blend(inputs.blendIndex)});
  } else {
    // The frame's runs weigh the same and together keep the history's share of one run: the
    // history weighs a (0 after a reset) and run i blends its predecessor by 1 - 1 / (c + i) with
    // c = n / (1 - a) - (n - 1), which for one run is a itself. A reset's first run is unjittered.
    const std::int32_t runs = std::clamp(inputs.sampleCount, 1, kMaxLiveScatteringRuns);
    // Run numbers go on without a gap while the run count stays the same: with 2 runs a reset uses
    // 0 and 1 and leaves the counter at 0, so the next frame has base 1 and uses 2 and 3.
    const std::uint32_t base = inputs.resetsHistory ? 0u : inputs.frameCounter + 1;
    const float history = inputs.resetsHistory ? 0.0f : inputs.temporalBlendFactor;
    for (std::int32_t i = 0; i < runs; ++i) {
      ScatteringIteration run;
      run.frame = base * static_cast<std::uint32_t>(runs) + static_cast<std::uint32_t>(i);
      run.jitter = inputs.resetsHistory && i == 0 ? 0.0f : inputs.jitterRadius;
      // A history weight of 1 would divide by zero in the formula below; the new runs then get no
      // weight at all.
      if (runs == 1 || history >= 1.0f) {
        run.reprojection = history;
      } else {
        const float n = static_cast<float>(runs);
        // With 2 runs and a = 0.9, c = 2 / 0.1 - 1 = 19, so the runs blend by 18/19 and 19/20. The
        // history keeps 18/20 = 0.9 and each run gets 0.05. After a reset c = 1, which gives 0 and
        // 1/2, the plain mean of both.
        run.reprojection = 1.0f - 1.0f / (n / (1.0f - history) - (n - 1.0f) + static_cast<float>(i));
      }
      plan.push_back(run);
    }
  }
  return plan;
}

void ParticipatingMediaPass::render(IMediaScene& scene, const Camera& camera, SamplerCache&,
                                    const RenderOperationContext& context) {
  const shared::RenderSettings* settings = scene.getRenderSettings();
  if (settings != nullptr) {
    const glm::ivec3& groups = settings->volumetricsResolution;
    // Passed on before the early return, so a resolution changed while volumetrics are off still
    // reaches m_dispatch.
    static_cast<void>(m_dispatch.request({toRequest(groups.x), toRequest(groups.y), toRequest(groups.z)},
                                         toRequest(settings->volumetricsResolutionScale)));
  }
  // The culling runs before this step: its own state now tells whether its buffers exist.
  if (!isEnabled(scene) || !m_clusters.isEnabled()) {
    return;
  }
  const FrameInfo* frame = context.frameInfo;
  // The reset inputs have to be gathered here: createTargets clears m_history, which invalidates
  // this iterator, and m_lastCameraId is overwritten further down.
  const auto existing = m_history.find(context.faceIndex);
  HistoryResetInputs reset;
  reset.hasEntry = existing != m_history.end();
  reset.isDirty = m_dispatch.dirty;
  reset.frameRequestsReset = frame != nullptr && frame->historyReset;
  reset.isOrthographic = isOrthographic(camera);
  reset.projectionChanged = reset.hasEntry && camera.getProjectionMatrix() != existing->second.previousProjectionMatrix;
  reset.cameraChanged = camera.getId() != m_lastCameraId;
  const bool resetsHistory = needsHistoryReset(reset);

  // Texture extents and the thread macro both follow from m_dispatch, so they are renewed together
  // before a dispatch uses the new group counts.
  if (m_dispatch.dirty) {
    m_dispatch.update(hardware());
    createTargets();
    reloadShaders();
  }
  ensureHistory(context.kind, context.faceIndex);
  m_lastCameraId = camera.getId();
  VolumetricsHistory& entry = m_history[context.faceIndex];

  FramePlanInputs inputs;
  inputs.outputRequested = frame != nullptr && frame->outputRequested;
  // Without frame information mode 3 meets index -1, which planScattering treats as a live frame,
  // here with one sample.
  inputs.renderMode = frame != nullptr ? frame->renderMode : 3;
  inputs.blendIndex = frame != nullptr ? frame->blendIndex : -1;
  inputs.resetsHistory = resetsHistory;
  inputs.frameCounter = entry.frameCounter;
  inputs.jitterRadius = settings->temporalJitterRadius;
  inputs.temporalBlendFactor = settings->temporalBlendFactor;
  inputs.sampleCount = frame != nullptr ? frame->samplingCount : 1;
  const std::vector<ScatteringIteration> plan = planScattering(inputs);
  // Has to match the first two branches of planScattering. Those number their runs without the
  // entry's counter, so it stays where the last live frame left it.
  const bool isLiveFrame = !inputs.outputRequested && !(inputs.renderMode == 3 && inputs.blendIndex >= 0);
  if (isLiveFrame) {
    entry.frameCounter = resetsHistory ? 0 : entry.frameCounter + 1;
  }

  const std::array<std::uint32_t, 3> grid = m_dispatch.getGridSize();
  for (const ScatteringIteration& iteration : plan) {
    // Drawn again for each run, since jitter and frame number change the sampled positions.
    generateMedia(scene, camera, *m_mediaTarget, 0, grid, iteration.jitter, iteration.frame, false, 1.0f);
    if (m_recorder != nullptr) {
      m_recorder->onGenerateMedia(0, iteration.frame, iteration.jitter);
    }
    computeScattering(scene, camera, context, iteration.reprojection, iteration.jitter, iteration.frame);
    if (inputs.outputRequested) {
      glFlush();
    }
  }
  Shader* accumulation = getAccumulationShader(reset.isOrthographic);
  if (accumulation != nullptr && entry.scatteringTexture != nullptr && m_scatteringTexture != nullptr) {
    // Reads the history, which now holds the newest lit grid, and writes to a texture of its own.
    // The history has to stay unaccumulated, because the next frame blends its light with it.
    renderAccumulation(scene, camera, *entry.scatteringTexture, *m_scatteringTexture, *accumulation, m_dispatch);
    if (m_recorder != nullptr) {
      m_recorder->onAccumulation(*accumulation);
    }
  }
}

void ParticipatingMediaPass::generateMedia(const IMediaScene& scene, const Camera& camera, FramebufferObject& target,
                                           std::int32_t variant, const std::array<std::uint32_t, 3>& gridSize,
                                           float jitter, std::uint32_t frame, bool clipFiniteVolumes,
                                           float infiniteDensityScale) {
  const PrydenVolumeBuffer& volumes = scene.getVolumeBuffer();
  // The target is not even cleared when there are no volumes or no program, so a caller has to
  // expect its old content.
  if (volumes.getVolumeCount() == 0) {
    return;
  }
  if (g_sharedRecorder != nullptr) {
    g_sharedRecorder->onGenerateMedia(variant, frame, jitter);
  }
  const std::shared_ptr<MediaShaders> shaders = acquireMediaShaders();
  const bool ortho = isOrthographic(camera);
  Shader* program = shaders->programs[ortho ? 1 : 0][variant == 1 ? 1 : 0].get();
  if (!prepareProgram(program)) {
    LOG(WARNING) << "[ParticipatingMediaPass] Media shader is not available; no media generated";
    return;
  }
  // Slice by slice of the froxel grid, every froxel written.
  RenderStateScope states(RenderStateScope::OnItsOwn::PutsBackWhatItFound);
  RenderState slices = states.base();
  // Each quad has to replace the cleared values of its slice; blending, depth testing or culling
  // could change or drop what it writes.
  slices.isDepthTest = false;
  for (auto& blend : slices.blend) {
    blend.isEnabled = false;
  }
  slices.isCullFace = false;
  target.bind();
  slices.viewport = {0, 0, target.getWidth(), target.getHeight()};
  states.use(slices);
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  program->use();
  setFrustumUniforms(*program, froxelFrustum(camera, scene));
  if (!ortho) {
    program->setUniform("uVolumetricsDepthDistributionFactor", kDepthDistributionFactor);
  }
  program->setUniform("uPos", glm::vec3(camera.getTransform()[3]));
  program->setUniform("uViewMatrix", camera.getViewMatrix());
  program->setUniform("uNearPlane", camera.getNear());
  program->setUniform("uFilmOffset", glm::vec2(camera.getFilmOffset()));
  program->setUniform("uVolumetricsRange", volumetricRange(camera));
  // Has to be the extent of the target, since the loop below takes its slice count from the target
  // and the program its grid from here.
  program->setUniform("uVolumetricsClusterSize", glm::vec3(gridSize[0], gridSize[1], gridSize[2]));
  program->setUniform("uFrameNumber", static_cast<GLuint>(frame));
  program->setUniform("uJitterFactor", jitter);
  program->setUniform("uClipFiniteVolumesOnBorders", static_cast<GLint>(clipFiniteVolumes ? 1 : 0));
  program->setUniform("uDensityScaleInfiniteVolumes", infiniteDensityScale);
  program->setUniform("uNumVolObjs", static_cast<GLuint>(volumes.getVolumeCount()));
  program->setShaderStorageBuffer(volumes.getVolumeBuffer(), 0);
  program->setShaderStorageBuffer(volumes.getGradientBuffer(), 1);
  const shared::RenderSettings* settings = scene.getRenderSettings();
  program->setUniform("uSceneTime", settings != nullptr ? static_cast<float>(settings->time) : 0.0f);
  {
    quillo::gl::DebugGroup group("volume-generate-media");
    for (int slice = 0; slice < target.getDepth(); ++slice) {
      program->setUniform("uDepth", static_cast<GLint>(slice));
      FullscreenQuad::instance().render();
    }
  }
  target.unbind();
  glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
}

void ParticipatingMediaPass::renderAccumulation(const IMediaScene& scene, const Camera& camera, const Texture& input,
                                                const Texture& output, Shader& shader,
                                                const VolumetricsDispatchSettings& dispatch) {
  if (scene.getVolumeBuffer().getVolumeCount() == 0) {
    return;
  }
  if (!prepareProgram(&shader)) {
    LOG(WARNING) << "[ParticipatingMediaPass] Accumulation shader " << shader.toString() << " is not available";
    return;
  }
  shader.use();
  if (camera.getProjectionType() == ProjectionType::Perspective) {
    shader.setUniform("uVolumetricsDepthDistributionFactor", kDepthDistributionFactor);
    const FroxelFrustum frustum = froxelFrustum(camera, scene);
    setFrustumUniforms(shader, frustum);
    shader.setUniform("uFilmOffset", glm::vec2(camera.getFilmOffset()));
  }
  // The dispatch below runs a single group in z, so the number of slices is passed on here and not
  // covered by groups.
  shader.setUniform("uVolumeDepth", static_cast<GLint>(dispatch.getClusterSize(2)));
  shader.setUniform("uNearPlane", camera.getNear());
  shader.setUniform("uVolumetricsRange", volumetricRange(camera));
  shader.setUniform("uFroxelDensityScale", densityScale(scene));
  const auto bindImage = [&shader](const char* name, const Texture& texture, int access) {
    shader.setImageTexture(name, &texture, 0, access);
    // A failed binding is logged and nothing more; the dispatch still runs.
    if (quillo::gl::Helper::hasError()) {
      LOG(DEBUG) << "[ParticipatingMediaPass] Cannot bind " << quillo::gl::Helper::getErrorString(name) << " "
                 << shader.toString();
    }
  };
  if (g_sharedRecorder != nullptr) {
    g_sharedRecorder->onAccumulation(shader);
  }
  bindImage("inputImage", input, quillo::gl::ImageReadOnly);
  bindImage("outputImage", output, quillo::gl::ImageReadWrite);
  {
    quillo::gl::DebugGroup group("volume-accumulate-voxels");
    glDispatchCompute(dispatch.dispatchGroups[0], dispatch.dispatchGroups[1], 1);
  }
  // Binding texture 0 frees the image units, so the history and the output are not left attached
  // for a later dispatch.
  for (GLuint unit : {0u, 1u}) {
    glBindImageTexture(unit, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R16F);
  }
  glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
}

void ParticipatingMediaPass::computeScattering(IMediaScene& scene, const Camera& camera,
                                               const RenderOperationContext& context, float reprojection, float jitter,
                                               std::uint32_t frame) {
  // Finds the entry in place when render calls, which has made it already; the map's content then
  // does not change.
  ensureHistory(context.kind, context.faceIndex);
  VolumetricsHistory& entry = m_history[context.faceIndex];
  const bool ortho = isOrthographic(camera);
  Shader* shader = getScatteringShader(ortho);
  // Returning here leaves the history texture and the previous matrices as they were, so they
  // still belong together.
  if (!prepareProgram(shader) || entry.scatteringTexture == nullptr || m_pingPong[0] == nullptr ||
      m_pingPong[1] == nullptr) {
    LOG(WARNING) << "[ParticipatingMediaPass] Scattering shader or grid textures are not available";
    return;
  }
  shader->use();
  const FroxelFrustum frustum = froxelFrustum(camera, scene);
  setFrustumUniforms(*shader, frustum);
  // The light clusters span the camera's full window, while froxelFrustum has taken the overscan
  // off. The shader therefore gets both sizes, one for the froxel's position and one for finding
  // its cluster.
  if (ortho) {
    const quillo::cg::ViewWindow& window = camera.getNearPlaneWindow();
    shader->setUniform("uLightClusterCameraWidth", std::abs(window.right - window.left));
    shader->setUniform("uLightClusterCameraHeight", std::abs(window.top - window.bottom));
  } else {
    shader->setUniform("uLightClusterFovY", camera.getVerticalFov());
    shader->setUniform("uLightClusterAspect", camera.getAspectRatio());
    shader->setUniform("uLightsDepthDistributionFactor", m_clusters.getDepthDistributionFactor());
  }
  shader->setUniform("uNearPlane", camera.getNear());
  shader->setUniform("uFarPlane", camera.getFar());
  shader->setUniform("uPos", glm::vec3(camera.getTransform()[3]));
  shader->setUniform("uFilmOffset", glm::vec2(camera.getFilmOffset()));
  shader->setUniform("uLightFilmOffset", glm::vec2(camera.getRenderFilmOffset()));
  shader->setUniform("uViewMatrix", camera.getViewMatrix());
  shader->setUniform("uMaxLightsPerCluster", static_cast<GLuint>(m_clusters.getMaxLightsPerCluster()));
  shader->setUniform("uLightClusterSize", glm::vec3(m_clusters.getClusterSize(0), m_clusters.getClusterSize(1),
                                                    m_clusters.getClusterSize(2)));
  shader->setUniform("uVolumetricsRange", volumetricRange(camera));
  shader->setUniform("uFrameNumber", static_cast<GLuint>(frame));
  // The run's number turns the shadow disks from one run to the next, as a sample's index does in
  // the surfaces' light passes.
  shader->setUniform("uShadowSampleIndex", static_cast<GLint>(frame));
  // Stored at the end of the previous run. From a frame's second run on they are the current
  // camera's own matrices, so only the first run reprojects from an earlier frame.
  shader->setUniform("uViewMatrixPreviousFrame", entry.previousViewMatrix);
  shader->setUniform("uProjectionMatrixPreviousFrame", entry.previousProjectionMatrix);
  shader->setUniform("uReprojectionFactor", reprojection);
  shader->setUniform("uJitterFactor", jitter);
  shader->setUniform("uVolumetricsDepthDistributionFactor", kDepthDistributionFactor);
  // The area lights' table, bound where every lighting shader has it; the media's area light is the
  // solid angle of the light's polygon, which needs no fitted BRDF.
  AreaLight::bindLtcData(*shader, kLtcUnit);
  shader->setTexture3D("uScatteringTexturePreviousFrame", entry.scatteringTexture.get(), kPreviousFrameUnit,
                       m_linearSampler);
  const std::shared_ptr<quillo::gl::Texture> media = m_mediaTarget->getColorTexture(0);
  shader->setTexture3D("uMediaTexture", media.get(), kMediaUnit, m_pointSampler);
  shader->setShaderStorageBuffer(scene.getLightRecordBuffer(), 0);
  shader->setShaderStorageBuffer(scene.getCascadeRecordBuffer(), 1);
  shader->setShaderStorageBuffer(m_clusters.getVisibleLightsBuffer(), 2);
  shader->setShaderStorageBuffer(m_clusters.getClusterFlagsBuffer(), 3);
  shader->setUniform("uClipRect", getFroxelProjectionParams(context, scene, camera));

  // The shadow maps take the units from kShadowFirstUnit on. The first unit after them is for the
  // ping-pong input and the next for the extinction map, one being enough as a pass binds one map.
  const int inputUnit = bindShadowMaps(*shader);
  m_extinctionHelper.prepare(scene.getLightComponents(), inputUnit + 1, hardware());
  // At least one dispatch has to run even without extinction maps, or the scene's lights would not
  // reach the grid and no new result would exist.
  const auto passes = static_cast<std::uint32_t>(std::max<std::size_t>(1, m_extinctionHelper.getPassCount()));
  if (m_recorder != nullptr) {
    m_recorder->onComputeScattering(reprojection, jitter, frame, passes);
  }
  // Each pass reads the texture the pass before it wrote: pass 0 writes m_pingPong[0], pass 1
  // reads that and writes m_pingPong[1]. As the indices are swapped after each pass, input names
  // the newest texture once the loop ends: [0] after one pass, [1] after two.
  std::size_t input = 1;
  std::size_t output = 0;
  {
    quillo::gl::DebugGroup group("volume-calc-voxel-luminance");
    shader->setUniform("uNumPasses", passes);
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
      m_extinctionHelper.setShaderParameters(pass, *shader, kExtinctionPassBinding, m_linearSampler);
      shader->setTexture3D("uScatteringTextureInput", m_pingPong[input].get(), inputUnit, m_linearSampler);
      shader->setImageTexture("scatteringOutputImage", m_pingPong[output].get(), 0, quillo::gl::ImageWriteOnly);
      glDispatchCompute(m_dispatch.dispatchGroups[0], m_dispatch.dispatchGroups[1], m_dispatch.dispatchGroups[2]);
      // The next pass samples this result as a texture and the accumulation loads it as an image,
      // so both kinds of access have to wait for the writes.
      glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);
      std::swap(input, output);
    }
  }
  glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
  std::unique_ptr<Texture>& result = m_pingPong[input];
  if (context.kind == 2) {
    const std::array<std::uint32_t, 3> grid = m_dispatch.getGridSize();
    glCopyImageSubData(result->getTextureId(), GL_TEXTURE_3D, 0, 0, 0, 0, entry.scatteringTexture->getTextureId(),
                       GL_TEXTURE_3D, 0, 0, 0, 0, static_cast<GLsizei>(grid[0]), static_cast<GLsizei>(grid[1]),
                       static_cast<GLsizei>(grid[2]));
  } else {
    // No copy is needed, as both textures have the same extent and format. result refers to the
    // array's element, so the old history texture joins the pair and a later pass overwrites it.
    std::swap(result, entry.scatteringTexture);
  }
  entry.previousViewMatrix = camera.getViewMatrix();
  entry.previousProjectionMatrix = camera.getProjectionMatrix();
  // Ends with the extinction map's unit, inputUnit + 1, the last one used above. Samplers are
  // unbound too, since a sampler object left on a unit overrides the parameters of the next
  // texture there.
  for (int unit = kLtcUnit; unit <= inputUnit + 1; ++unit) {
    glBindTextureUnit(static_cast<GLuint>(unit), 0);
    glBindSampler(static_cast<GLuint>(unit), 0);
  }
  if (const ShadowMemoryManager* pool = ShadowMemoryManager::instance(); pool != nullptr) {
    int unit = kShadowFirstUnit;
    pool->resetShadowTextureUnits(unit);
  }
}

// Returns the first unit after the shadow maps, from which computeScattering places its remaining
// textures.
int ParticipatingMediaPass::bindShadowMaps(Shader& shader) const {
  int unit = kShadowFirstUnit;
  if (const ShadowMemoryManager* pool = ShadowMemoryManager::instance(); pool != nullptr) {
    pool->bindShadowSamplers(shader, unit, false);
    return unit;
  }
  // Without a shadow memory no light holds a map, but the shader's shadow samplers still need units
  // of their own: left on unit 0 beside the 3D samplers, the dispatch would fail.
  for (int i = 0; i < ShadowMemoryManager::kSlotCount; ++i) {
    const std::string element = "[" + std::to_string(i) + "]";
    shader.setUniform("uShadowMap" + element, static_cast<GLint>(unit++));
    shader.setUniform("uShadowMapDepth" + element, static_cast<GLint>(unit++));
  }
  return unit;
}

// Needs an updated m_dispatch, as the extent of every texture here comes from it.
void ParticipatingMediaPass::createTargets() {
  const glm::ivec3 extent = m_dispatch.getGridExtent();
  const int x = extent.x;
  const int y = extent.y;
  const int z = extent.z;
  m_mediaTarget->destroy();
  if (!m_mediaTarget->initialize3dColorBuffer(x, y, z, kMediaFormat)) {
    LOG(WARNING) << "[ParticipatingMediaPass] Cannot create the media target of " << x << "x" << y << "x" << z;
  }
  m_scatteringTexture = Texture::create3d(x, y, z, kScatteringFormat);
  for (std::size_t i = 0; i < m_pingPong.size(); ++i) {
    m_pingPong[i] = Texture::create3d(x, y, z, kScatteringFormat);
  }
  if (m_scatteringTexture == nullptr || m_pingPong[0] == nullptr || m_pingPong[1] == nullptr) {
    LOG(WARNING) << "[ParticipatingMediaPass] Cannot create the scattering textures of " << x << "x" << y << "x" << z;
  } else {
    m_scatteringTexture->setName("Volumetric Scattering");
    m_pingPong[0]->setName("Volumetric Scattering Ping");
    m_pingPong[1]->setName("Volumetric Scattering Pong");
  }
  // The old entries have the former extent and could not be swapped or copied any more;
  // ensureHistory makes new ones.
  m_history.clear();
}

// Makes the face's entry if there is none, then drops those of the other sort: kind 2 keeps
// entries for faces other than -1, other kinds keep -1. The arguments have to agree with that, or
// the entry just made is erased again and the caller's lookup yields one without a texture, which
// computeScattering refuses.
void ParticipatingMediaPass::ensureHistory(std::int32_t kind, std::int32_t faceIndex) {
  if (m_history.find(faceIndex) == m_history.end()) {
    VolumetricsHistory entry;
    entry.scatteringTexture = Texture::create3d(m_dispatch.getGridExtent(), kScatteringFormat);
    // An entry without a texture is stored as well and counts as existing, so creation is not
    // tried again until the map is cleared or the entry dropped.
    if (entry.scatteringTexture != nullptr) {
      entry.scatteringTexture->setName("Volumetric History " + std::to_string(faceIndex));
    }
    m_history.emplace(faceIndex, std::move(entry));
  }
  for (auto it = m_history.begin(); it != m_history.end();) {
    const bool isDropped = kind == 2 ? it->first == -1 : it->first != -1;
    it = isDropped ? m_history.erase(it) : std::next(it);
  }
}

Shader* ParticipatingMediaPass::getScatteringShader(bool ortho) const {
  return ortho ? m_orthographicScatteringShader.get() : m_scatteringShader.get();
}

Shader* ParticipatingMediaPass::getAccumulationShader(bool ortho) const {
  return ortho ? m_orthographicAccumulationShader.get() : m_accumulationShader.get();
}

// Needs both scattering shaders to exist. The thread macro has to equal the count behind
// m_dispatch's groups, or the dispatch covers a different number of cells. One extinction slot
// matches MultiPassExtinctionHelper, which plans one map for each pass.
void ParticipatingMediaPass::setScatteringDefinitions() {
  const std::string threads = std::to_string(m_dispatch.threadsPerDimension);
  quillo::gl::MacroDefinitions scattering{{"THREADS_IN_WORKGROUP_PER_DIMENSION", threads},
                                          {"FEATURE_USE_SHADOW_MAP_PLANAR", ""},
                                          {"FEATURE_USE_SHADOW_MAP_ARRAY", ""},
                                          {"FEATURE_BIND_ALL_SHADOW_MAPS", ""},
                                          {"DISABLE_SHADOW_BIAS", ""},
                                          {"DISABLE_fwidth", ""},
                                          {"DISABLE_dFdx_dFdy", ""},
                                          {"POISSON_SAMPLES_FILTER", "16"},
                                          {"POISSON_DISK_FILTER", "poissonDisk16"},
                                          {"NUM_EXTINCTION_MAP_SLOTS", "1"},
                                          {"NUM_JITTER_SAMPLES", "8"}};
  m_scatteringShader->setMacroDefinitions(scattering);
  // Added after the perspective shader has been given its definitions, so the two differ in this
  // macro alone.
  scattering["ORTHOGRAPHIC_PROJECTION"] = "";
  m_orthographicScatteringShader->setMacroDefinitions(scattering);
  if (m_accumulationShader == nullptr) {
    const quillo::gl::ShaderFiles files{"", "", "", "", "", kAccumulationFile};
    m_accumulationShader = Shader::create("Volumetric Accumulation Shader", files, {}, {});
    m_orthographicAccumulationShader = Shader::create("Volumetric Accumulation Shader", files, {}, {});
  }
  m_accumulationShader->setMacroDefinitions({{"THREADS_IN_WORKGROUP_PER_DIMENSION", threads}});
  m_orthographicAccumulationShader->setMacroDefinitions(
      {{"THREADS_IN_WORKGROUP_PER_DIMENSION", threads}, {"ORTHOGRAPHIC_PROJECTION", ""}});
}

void ParticipatingMediaPass::loadShaders() {
  m_mediaShaders = acquireMediaShaders();
  const quillo::gl::ShaderFiles files{"", "", "", "", "", kScatteringFile};
  m_scatteringShader = Shader::create("Volumetric Scattering", files, {}, {});
  m_orthographicScatteringShader = Shader::create("Volumetric Scattering", files, {}, {});
  // Emptied so that setScatteringDefinitions creates the accumulation shaders anew and does not
  // just redefine the old ones.
  m_accumulationShader.reset();
  m_orthographicAccumulationShader.reset();
  setScatteringDefinitions();
  for (Shader* shader : {m_scatteringShader.get(), m_orthographicScatteringShader.get(), m_accumulationShader.get(),
                         m_orthographicAccumulationShader.get()}) {
    static_cast<void>(Shader::loadAndCompile(shader, false));
  }
}

void ParticipatingMediaPass::reloadShaders() {
  if (m_mediaShaders != nullptr) {
    m_mediaShaders->reload();
  }
  // setScatteringDefinitions would use the missing shaders, so they are created by a full load
  // first. Otherwise the shader objects stay and are compiled again with the current thread count.
  if (m_scatteringShader == nullptr) {
    loadShaders();
    return;
  }
  setScatteringDefinitions();
  for (Shader* shader : {m_scatteringShader.get(), m_orthographicScatteringShader.get(), m_accumulationShader.get(),
                         m_orthographicAccumulationShader.get()}) {
    static_cast<void>(Shader::loadAndCompile(shader, false));
  }
}

}  // namespace pryden
