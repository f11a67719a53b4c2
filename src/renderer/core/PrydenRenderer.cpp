#include "renderer/core/PrydenRenderer.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "base/cg/SampleGenerator2d.h"
#include "base/data/qRuntimeLogger.h"
#include "engine/settings/CameraDebugSettings.h"
#include "engine/settings/FrameInfo.h"
#include "engine/settings/RenderDebugSettings.h"
#include "engine/settings/SSAODebugSettings.h"
#include "engine/settings/SettingsRegistry.h"
#include "engine/settings/ShadowDebugSettings.h"
#include "renderer/lights/ShadowmapRendering.h"
#include "engine/settings/TraceSettings.h"
#include "gl/DebugGroup.h"
#include "gl/Helper.h"
#include "gl/Info.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/HardwareCapabilitiesQuery.h"
#include "renderer/common/LightShaderLibrary.h"
#include "renderer/common/SceneDrawable.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/core/FrameSampling.h"
#include "renderer/core/RenderSceneView.h"
#include "renderer/core/TransparencyVolumetrics.h"
#include "renderer/core/DebugDefines.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "renderer/lights/ExtinctionmapRendering.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/LightModel.h"
#include "renderer/lights/LightShaderLibraryAdapter.h"
#include "renderer/lights/ParticipatingMediaPass.h"
#include "renderer/output/RenderOutputComposer.h"
#include "renderer/passes/AmbientOcclusionFrame.h"
#include "renderer/passes/AmbientOcclusionPassFactory.h"
#include "renderer/passes/BloomPass.h"
#include "renderer/passes/DepthOfFieldPass.h"
#include "renderer/passes/FxaaPass.h"
#include "renderer/passes/HiZPass.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/passes/MotionBlurPass.h"
#include "renderer/passes/PhenomenologicalTransparency.h"
#include "renderer/passes/ScreenSpaceReflectionPass.h"
#include "renderer/passes/ScreenSpaceScene.h"
#include "renderer/passes/SimpleFogPass.h"
#include "renderer/passes/SubSurfaceScatteringPass.h"
#include "renderer/passes/ToneMappingPass.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "renderer/targets/ShadowMemoryManager.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/Light.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"

namespace pryden {

namespace {

constexpr const char* kTag = "PrydenRenderer";
// Draw-list flags of the G-buffer (managed face culling) and back-face (culling reused, no material
// uniforms) walks.
constexpr std::uint32_t kGBufferDrawMode = 2;
constexpr std::uint32_t kBackfaceDrawMode = 5;
constexpr int kMotionBlurTiles = 5;

quillo::gl::TextureFormat makeFormat(GLenum internalFormat, GLenum pixelFormat) {
  quillo::gl::TextureFormat format = defaultColorFormat();
  format.internalFormat = internalFormat;
  format.pixelFormat = pixelFormat;
  return format;
}

RenderBufferPool& choosePool(RenderBufferPool* given, std::unique_ptr<RenderBufferPool>& own) {
  if (given != nullptr) {
    return *given;
  }
  if (RenderBufferPool::instance() != nullptr) {
    return *RenderBufferPool::instance();
  }
  own = std::make_unique<RenderBufferPool>();
  return *own;
}

template <typename T>
std::shared_ptr<T> registered() {
  static const auto defaults = std::make_shared<T>();
  return SettingsRegistry::instance().get<T>(defaults);
}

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

// Steps that stand for passes of the frame whose results are carried on when they are missing.
BufferPtr carry(const BufferPtr& current) { return current; }

struct ShaderRow {
  PrydenRenderer::ShaderSlot slot;
  const char* name;
  quillo::gl::ShaderFiles files;
  quillo::gl::MacroDefinitions definitions;
  bool compileAtSetup;
};

quillo::gl::ShaderFiles files(const char* vertex, const char* fragment, const char* geometry = "",
                              const char* control = "", const char* evaluation = "") {
  quillo::gl::ShaderFiles set;
  set.vertexFile = vertex;
  set.fragmentFile = fragment;
  set.geometryFile = geometry;
  set.tessControlFile = control;
  set.tessEvaluationFile = evaluation;
  return set;
}

std::vector<ShaderRow> shaderTable() {
  using S = PrydenRenderer::ShaderSlot;
  constexpr const char* gbufferVs = "data/PolygonObject/gbuffer.vs";
  constexpr const char* gbufferCs = "data/PolygonObject/gbuffer.cs";
  constexpr const char* gbufferEs = "data/PolygonObject/gbuffer.es";
  return {
      {S::BasicColor, "BasicColorShader", files("data/basicColor.vs", "data/basicColor.fs"), {}, true},
      {S::BasicColorGBuffer, "BasicColorShader::GBuffer", files("data/basicColor.vs", "data/basicColor_gbuffer.fs"),
       {}, true},
      {S::NormalDebug, "NormalDebugShader",
       files(gbufferVs, "data/normalDebug.fs", "data/normalDebug.gs", gbufferCs, gbufferEs),
       {{"OPTION_SKIP_VIEW_PROJ", "1"}}, false},
      {S::Forward, "Forward Shader", files("data/PolygonObject/defaultgbuffer.vs", "data/forwardShader.fs"), {}, true},
      {S::GBuffer, "Gbuffer Shader", files("data/PolygonObject/defaultgbuffer.vs", "data/PolygonObject/gbuffer.fs"),
       {}, true},
      {S::PrimitiveGBuffer, "Primitive GbufferShader", files(gbufferVs, "data/PolygonObject/gbuffer.fs"),
       {{"DISABLE_TESSELLATION", "1"}}, true},
      {S::TessellatedGBuffer, "Tessellated GbufferShader",
       files(gbufferVs, "data/PolygonObject/gbuffer.fs", "", gbufferCs, gbufferEs), {}, true},
      {S::BackfaceDepth, "Backface Depth", files(gbufferVs, "data/backfaceDepth.fs"), {{"DISABLE_TESSELLATION", "1"}},
       true},
      {S::TessellatedBackfaceDepth, "Backface Depth", files(gbufferVs, "data/backfaceDepth.fs", "", gbufferCs, gbufferEs),
       {}, true},
  };
}

}  // namespace

PrydenRenderer::PrydenRenderer(RenderBufferPool* pool)
    : m_pool(choosePool(pool, m_ownPool)),
      m_depthPeels(m_pool),
      m_aoSelector(makeAmbientOcclusionPassCreator(m_gbuffer, &m_prevFrameDepth)) {
  m_shaders.resize(static_cast<std::size_t>(ShaderSlot::Count));
}

PrydenRenderer::~PrydenRenderer() {
  if (m_isInitialized) {
    LOG(WARNING) << "[" << kTag << "] destroyed without cleanup";
  }
}

bool PrydenRenderer::isColorRenderable(const quillo::gl::TextureFormat& format) {
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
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

void PrydenRenderer::chooseTargetFormats() {
  m_formats.halfRgba = defaultColorFormat();
  m_formats.floatRgba = makeFormat(GL_RGBA32F, GL_RGBA);
  m_formats.floatRgb = makeFormat(GL_RGB32F, GL_RGB);
  if (!isColorRenderable(m_formats.floatRgb)) {
    static bool isLogged = false;
    if (!isLogged) {
      LOG(WARNING) << "[" << kTag << "] GL_RGB32F is not colour-renderable here; the G-buffer positions use GL_RGBA32F";
      isLogged = true;
    }
    m_formats.floatRgb = m_formats.floatRgba;
  }
}

bool PrydenRenderer::initialize(std::int32_t width, std::int32_t height) {
  if (m_isInitialized) {
    return true;
  }
  if (width <= 0 || height <= 0) {
    LOG(WARNING) << "[" << kTag << "] cannot initialise at " << width << " x " << height;
    return false;
  }
  m_rendererName = quillo::gl::Info::getRenderer();
  m_steps.setRendererName(m_rendererName);
  const bool parallel = quillo::gl::Info::isExtensionSupported("GL_ARB_parallel_shader_compile");
  if (parallel && glMaxShaderCompilerThreadsARB != nullptr) {
    glMaxShaderCompilerThreadsARB(20);
  }
  *registered<HardwareCapabilities>() = queryHardwareCapabilities();
  FullscreenQuad::instance().initialize();
  if (!AreaLight::createLtcData()) {
    LOG(WARNING) << "[" << kTag << "] area lights have no lookup tables";
  }
  Material::createSharedSamplers();
  auto disk = std::make_unique<SceneDisk>();
  disk->createGeometry(true, true);
  auto quad = std::make_unique<SceneQuad>();
  quad->createGeometry(true, true);
  auto sphere = std::make_unique<SceneSphere>();
  sphere->createGeometry(true, true);
  m_disk = std::move(disk);
  m_quad = std::move(quad);
  m_sphere = std::move(sphere);

  ShadowSamplers shadowSamplers;
  shadowSamplers.nearestCompare = m_samplers.getSampler(ShadowMemoryManager::compareSamplerDesc(false));
  shadowSamplers.nearestDepth = m_samplers.getSampler(ShadowMemoryManager::depthSamplerDesc(false));
  shadowSamplers.linearCompare = m_samplers.getSampler(ShadowMemoryManager::compareSamplerDesc(true));
  shadowSamplers.linearDepth = m_samplers.getSampler(ShadowMemoryManager::depthSamplerDesc(true));
  m_shadowMemory = std::make_unique<ShadowMemoryManager>(shadowSamplers);

  m_width = width;
  m_height = height;
  for (const auto* desc : {&samplers::repeatTrilinearSampler(), &samplers::clampToEdgeNearestPointSampler(),
                           &samplers::clampToEdgeAnisotropySampler(), &samplers::clampToEdgeTrilinearSampler(),
                           &samplers::clampToEdgeLinearSampler(), &samplers::mirrorRepeatTrilinearSampler(),
                           &samplers::brdfLutSampler(), &samplers::prefEnvironmentSampler()}) {
    (void)m_samplers.getSampler(*desc);
  }
  m_clustered = std::make_unique<ClusteredShadingPass>();
  m_clustered->loadShaders();
  m_media = std::make_unique<ParticipatingMediaPass>(*m_clustered, m_samplers, SettingsRegistry::instance());
  m_brdfLut.initialize();
  m_copyFramebuffer.create();

  chooseTargetFormats();
  initializeTargets();
  m_aoSelector.update(*this, nullptr, 3, *registered<SSAODebugSettings>());
  createPasses();
  registerConsumers();
  m_depthPeels.initialize(*this, m_width, m_height);
  quillo::cg::SampleGenerator2d::registerGenerator(kAntialiasingGenerator,
                                                   std::make_unique<quillo::cg::RotatedGrid2dSampleGenerator>());
  registerDebugBuffers();
  setupShaders();
  m_display.initialize();
  glCreateVertexArrays(1, &m_vertexArray);
  glBindVertexArray(m_vertexArray);
  if (parallel && glMaxShaderCompilerThreadsARB != nullptr) {
    glMaxShaderCompilerThreadsARB(0);
  }
  m_isInitialized = true;
  return true;
}

void PrydenRenderer::initializeTargets() {
  const auto& half = m_formats.halfRgba;
  const auto& full = m_formats.floatRgba;
  const auto check = [this](const std::string& name, bool ok) {
    if (!ok) {
      LOG(WARNING) << "[" << kTag << "] target \"" << name << "\" could not be set up at " << m_width << " x "
                   << m_height;
    }
  };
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
  check("Light & Shadow", m_lightAndShadow.initializeColorBuffer(m_width, m_height, half, 5));
  check("DirectLight", m_directLight.initializeColorBuffer(m_width, m_height, half, 2));
  check("IndirectLight", m_indirectLight.initializeColorBuffer(m_width, m_height, half, 2));
  for (auto* target : {&m_lightComposition, &m_shadowBuffer, &m_gamma, &m_additiveBlend, &m_skybox,
                       &m_skyboxComposite, &m_subSurface}) {
    check(target->getName(), target->initializeSingleColorBuffer(m_width, m_height, half));
  }
  // The transparency pass gives the "Transparent GBuffer" its seven layers (createPasses).
}

void PrydenRenderer::registerConsumers() {
  (void)m_gbuffer.registerColorConsumer(*this, m_gbufferColor, {0, 1, 2, 3, 4, 5, 6, 7}, true);
  (void)m_gbuffer.registerDepthConsumer(*this, m_gbufferDepth, false);
  (void)m_directLight.registerColorConsumer(*this, m_directLightHandle, {0, 1}, true);
  (void)m_indirectLight.registerColorConsumer(*this, m_indirectLightHandle, {0, 1}, true);
  (void)m_lightAndShadow.registerColorConsumer(*this, m_lightAndShadowHandle, {0, 1, 2, 3}, true);
  (void)m_subSurface.registerColorConsumer(*this, m_subSurfaceHandle, {0}, true);
}

void PrydenRenderer::createPasses() {
  m_fog = std::make_unique<SimpleFogPass>(m_width, m_height, m_gbuffer, m_pool);
  m_bloom = std::make_unique<BloomPass>(m_width, m_height, m_pool);
  m_hiz = std::make_unique<HiZPass>(m_width, m_height, m_gbuffer);
  m_hizVisibility = std::make_unique<HiZVisibilityPass>(m_width, m_height);
  m_fxaa = std::make_unique<FxaaPass>(m_width, m_height, m_samplers, m_pool);
  m_dof = std::make_unique<DepthOfFieldPass>(m_width, m_height, m_gbuffer, m_samplers);
  m_toneMapping = std::make_unique<ToneMappingPass>(m_width, m_height, m_samplers, m_pool);
  m_motionBlur = std::make_unique<MotionBlurPass>(m_width, m_height, kMotionBlurTiles, m_gbuffer, m_samplers);
  m_transparency = std::make_unique<PhenomenologicalTransparency>(m_gbuffer, m_pool);
  m_transparency->initialize(m_width, m_height, m_samplers);
  if (!m_transparency->initializeTransparentGBuffer(m_width, m_height, m_transparentGBuffer)) {
    LOG(WARNING) << "[" << kTag << "] target \"Transparent GBuffer\" could not be set up at " << m_width << " x "
                 << m_height;
  }
  m_transparency->addFrontfaceDepthConsumer(*m_motionBlur, m_motionBlur->getFrontfaceDepthInput());
  if (m_media) {
    m_transparencyVolumetrics = std::make_unique<TransparencyVolumetrics>(*m_media);
  }
  m_slots.renderTransparentObjects = [this](const SampleContext& sample) {
    PhenomenologicalTransparency::LightingInputs inputs;
    m_brdfLut.buildIfNeeded();
    inputs.brdfLut = m_brdfLut.getTexture();
    inputs.shadowMemory = m_shadowMemory.get();
    inputs.clusteredLights = m_clustered.get();
    inputs.opaqueDepth = m_gbufferDepth.getTexture();
    if (m_transparencyVolumetrics) {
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
    glViewport(0, 0, m_width, m_height);
  };
  m_slots.compositeTransparentObjects = [this](const SampleContext& sample, const BufferPtr& current) -> BufferPtr {
    const quillo::gl::Texture* opaque = current ? current->getTexture() : nullptr;
    auto resolved =
        m_transparency->resolveScene(sample.renderCamera, opaque, m_transparentGBuffer, timedSteps(sample.frameInfo));
    glViewport(0, 0, m_width, m_height);
    return resolved ? resolved : current;
  };
  m_subSurfaceScattering = std::make_unique<SubSurfaceScatteringPass>(m_gbuffer, m_directLight, m_pool);
  m_subSurfaceScattering->initialize(m_width, m_height, m_samplers);
  m_reflections =
      std::make_unique<ScreenSpaceReflectionPass>(m_width, m_height, m_gbuffer, m_backfaceDepth, m_samplers, m_pool);
  installScreenSpaceSlots();
}

void PrydenRenderer::installScreenSpaceSlots() {
  const auto sceneOf = [](const SampleContext& sample) {
    const MaterialLookupTable& table = sample.scene.getMaterialLookupTable();
    const quillo::cg::BoundingBox bounds = sample.scene.getSceneBounds();
    const float extent = bounds.isEmpty() ? 0.0f : glm::length(bounds.max - bounds.min);
    return ScreenSpaceScene{&sample.renderSettings, table.getTexture(),
                            table.getTexture() != nullptr && table.hasSubsurfaceScattering(), extent};
  };
  m_slots.subSurfaceScattering = [this, sceneOf](const SampleContext& sample) {
    if (m_subSurfaceScattering) {
      m_subSurfaceScattering->render(sceneOf(sample), sample.renderCamera, m_lightAndShadowHandle,
                                     m_indirectLightHandle, m_subSurface);
    }
  };
  m_slots.screenSpaceReflections = [this, sceneOf](const SampleContext& sample,
                                                   const quillo::gl::Texture* visibility) {
    if (!m_reflections) {
      return;
    }
    const ScreenSpaceScene scene = sceneOf(sample);
    const TimedStepRunner runStep = timedSteps(sample.frameInfo);
    runStep("ssr ray march", [&]() {
      m_reflections->renderReflectionTexture(scene, sample.renderCamera, m_hiz ? m_hiz->getTexture() : nullptr);
    });
    // The reflections show this sample's lit image, composed before they are added.
    BufferPtr lit;
    if (m_slots.composeLight) {
      runTimedPass(sample.frameInfo, "composite-light-pass",
                   [&]() { lit = m_slots.composeLight(sample, m_media->isEnabled(sample.scene)); });
    } else {
      reportUnavailable("composite-light-pass");
    }
    m_brdfLut.buildIfNeeded();
    m_reflections->composeReflections(m_indirectLight, lit, visibility, sample.renderCamera, m_brdfLut.getTexture(),
                                      scene, runStep);
    m_reflections->releaseInputs();
  };
}

void PrydenRenderer::setupShaders() {
  m_lightShaders = std::make_unique<LightShaderLibrary>();
  for (const auto& row : shaderTable()) {
    auto shader = quillo::gl::Shader::create(row.name, row.files, row.definitions, {});
    m_shaders[static_cast<std::size_t>(row.slot)] = std::move(shader);
  }
  m_lightShaders->loadShaders();
  // The lighting shaders test the G-buffer depth for the background: they must know the depth
  // convention from the start, not only after the first reload.
  m_lightShaders->reloadShaders(m_compressedNormals, m_reverseZ);
  m_debugDefines = quillo::gl::MacroDefinitionSet();
  m_debugDefines.addFeaturedShader(m_lightShaders->getDirectionalLightShader());
  m_debugDefines.addFeaturedShader(m_lightShaders->getPointLightShader());
  m_debugDefines.setDefinition("PRYD_DEBUG_SHADOW_INTENSITY", "0");
  m_debugDefines.apply();
  std::vector<quillo::gl::Shader*> depthConvention{getShader(ShaderSlot::BackfaceDepth),
                                                   getShader(ShaderSlot::TessellatedBackfaceDepth)};
  for (quillo::gl::Shader* shader : m_transparency->getDepthConventionShaders()) {
    depthConvention.push_back(shader);
  }
  m_reverseZMutator = std::make_unique<ReverseZShaderMutator>(depthConvention);
  m_compressedNormalsMutator = std::make_unique<CompressedNormalsShaderMutator>(std::vector<quillo::gl::Shader*>{
      getShader(ShaderSlot::GBuffer), getShader(ShaderSlot::PrimitiveGBuffer),
      getShader(ShaderSlot::TessellatedGBuffer)});
  m_reverseZMutator->setEnabled(m_reverseZ);
  m_compressedNormalsMutator->setEnabled(m_compressedNormals);
  for (const auto& row : shaderTable()) {
    if (row.compileAtSetup) {
      (void)rebuildShader(getShader(row.slot));
    }
  }
}

quillo::gl::Shader* PrydenRenderer::getShader(ShaderSlot slot) const {
  const auto index = static_cast<std::size_t>(slot);
  return index < m_shaders.size() ? m_shaders[index].get() : nullptr;
}

quillo::gl::Shader* PrydenRenderer::getGBufferProgram(quillo::gl::Shader& selected, const Material& material) {
  quillo::gl::FeaturedShader* variants = nullptr;
  if (&selected == getShader(ShaderSlot::PrimitiveGBuffer)) {
    variants = &m_primitiveGBufferVariants;
  } else if (&selected == getShader(ShaderSlot::TessellatedGBuffer)) {
    variants = &m_tessellatedGBufferVariants;
  }
  if (variants == nullptr || !selected.isReady()) {
    return nullptr;
  }
  if (variants->getBaseShader() != &selected) {
    variants->setBaseShader(&selected);
  }
  const std::uint32_t textures = material.getSurfaceTextures();
  return variants->getShader(Material::surfaceTextureName(textures), [textures] {
    const auto definitions = Material::surfaceTextureDefinitions(textures);
    return quillo::gl::MacroDefinitions(definitions.begin(), definitions.end());
  });
}

void PrydenRenderer::reloadShaders() {
  if (!m_isInitialized) {
    return;
  }
  m_reverseZMutator->setEnabled(m_reverseZ);
  m_compressedNormalsMutator->setEnabled(m_compressedNormals);
  for (const auto& row : shaderTable()) {
    if (row.compileAtSetup) {
      (void)rebuildShader(getShader(row.slot));
    }
  }
  // The variants follow the files as they are now when next asked for.
  m_primitiveGBufferVariants.clearVariants();
  m_tessellatedGBufferVariants.clearVariants();
  m_depthPeels.reloadShaders(m_reverseZ);
  if (m_lightShaders) {
    m_lightShaders->reloadShaders(m_compressedNormals, m_reverseZ);
  }
  m_hiz->reloadShader(m_reverseZ);
  m_hizVisibility->reloadShader();
  (void)m_subSurfaceScattering->reloadShaders(m_reverseZ);
  m_reflections->reloadShaders(m_reverseZ, m_compressedNormals);
  m_fxaa->reloadShaders();
  m_toneMapping->reloadShaders();
  if (auto* ao = m_aoSelector.getPass()) {
    ao->setShaderFeatures(m_reverseZ, m_compressedNormals);
  }
  m_motionBlur->reloadShaders(m_reverseZ);
  (void)m_transparency->reloadShaders();
  m_dof->reload(m_reverseZ);
  m_bloom->reloadShaders();
  m_fog->reloadShaders();
  m_display.reloadShaders();
  m_clustered->reloadShaders();
  m_media->reloadShaders();
}

void PrydenRenderer::toggleShadowDebugDefines(bool toggleShadowIntensity, bool toggleCascadedShadowClip) {
  const auto toggle = [this](const char* name) {
    const auto current = m_debugDefines.hasDefinition(name) ? std::optional<std::string>(m_debugDefines.getDefinition(name))
                                                            : std::nullopt;
    m_debugDefines.setDefinition(name, toggledDebugDefineValue(current));
  };
  if (toggleShadowIntensity) {
    toggle("PRYD_DEBUG_SHADOW_INTENSITY");
  }
  if (toggleCascadedShadowClip) {
    toggle("PRYD_DEBUG_CASCADED_SHADOW_CLIP");
  }
  if (!toggleShadowIntensity && !toggleCascadedShadowClip) {
    return;
  }
  m_debugDefines.apply();
  std::map<quillo::data::Identifier, quillo::gl::Shader*> shaders;
  m_debugDefines.copyShadersTo(shaders);
  for (const auto& [id, shader] : shaders) {
    (void)rebuildShader(shader);
  }
}

void PrydenRenderer::addDebugDefineShaders(const std::vector<quillo::gl::Shader*>& shaders) {
  for (quillo::gl::Shader* shader : shaders) {
    if (shader == nullptr) {
      continue;
    }
    m_debugDefines.addShader(shader);
    shader->setMacroDefinitions(m_debugDefines.definitions);
    if (shader->needsRebuild()) {
      (void)rebuildShader(shader);
    }
  }
}

void PrydenRenderer::removeDebugDefineShaders(const std::vector<quillo::gl::Shader*>& shaders) {
  for (quillo::gl::Shader* shader : shaders) {
    const auto entry = shader != nullptr ? m_debugDefines.shaders.find(shader->getId()) : m_debugDefines.shaders.end();
    if (entry != m_debugDefines.shaders.end() && entry->second == shader) {
      m_debugDefines.shaders.erase(entry);
    }
  }
}

void PrydenRenderer::resize(int width, int height) {
  if (width == m_width && height == m_height) {
    return;
  }
  if (width <= 0 || height <= 0) {
    LOG(WARNING) << "[" << kTag << "] refusing to resize framebuffer to [ " << width << ", " << height << " ]";
    return;
  }
  LOG(INFO) << "[pryden::PrydenRenderer::resize] resize framebuffer to [ " << width << ", " << height << " ]";
  m_finalOutput.reset();
  m_secondaryOutput.reset();
  for (auto* handle : {&m_gbufferColor, &m_directLightHandle, &m_indirectLightHandle, &m_lightAndShadowHandle,
                       &m_aoHandle}) {
    handle->releaseTextures();
  }
  m_gbufferDepth.releaseTexture();
  m_width = width;
  m_height = height;
  bool ok = true;
  for (auto* target : {&m_forward, &m_gbuffer, &m_backfaceDepth}) {
    ok = target->resize(width, height, 0) && ok;
  }
  // These log their own failures (and answer false for an unchanged size).
  (void)m_prevFrameDepth.resize(width, height, 0);
  (void)m_transparentGBuffer.resize(width, height, 0);
  if (auto* ao = m_aoSelector.getPass()) {
    ao->resize(static_cast<unsigned>(width), static_cast<unsigned>(height));
  }
  for (auto* target : {&m_lightAndShadow, &m_directLight, &m_indirectLight, &m_lightComposition, &m_shadowBuffer,
                       &m_gamma, &m_additiveBlend}) {
    ok = target->resize(width, height, 0) && ok;
  }
  m_hiz->resize(width, height);
  m_hizVisibility->resize(width, height);
  m_subSurfaceScattering->resize(width, height);
  ok = m_reflections->resize(width, height) && ok;
  m_fxaa->resize(width, height);
  m_fog->resize(width, height);
  m_dof->resize(width, height);
  m_toneMapping->resize(width, height);
  ok = m_bloom->resize(width, height) && ok;
  for (auto* target : {&m_skybox, &m_skyboxComposite, &m_subSurface}) {
    ok = target->resize(width, height, 0) && ok;
  }
  m_depthPeels.resize(width, height);
  m_motionBlur->resize(width, height, kMotionBlurTiles);
  ok = m_transparency->resize(width, height) && ok;
  if (!ok) {
    LOG(WARNING) << "[" << kTag << "] a render target could not be resized to " << width << " x " << height;
  }
}

void PrydenRenderer::cleanup() {
  if (!m_isInitialized) {
    return;
  }
  // The transparency's view of the media goes first: it refers to the media pass.
  m_transparencyVolumetrics.reset();
  m_media.reset();
  m_clustered.reset();
  AreaLight::releaseLtcData();
  Material::releaseSharedSamplers();
  m_copyFramebuffer.destroy();
  m_depthPeels.cleanup();
  m_shadowMemory.reset();
  DefaultMaterials::release();
  if (m_disk) m_disk->release();
  if (m_quad) m_quad->release();
  if (m_sphere) m_sphere->release();
  m_disk.reset();
  m_quad.reset();
  m_sphere.reset();
  m_steps.release();
  m_textures.release();
  m_primitiveGBufferVariants.setBaseShader(nullptr);
  m_tessellatedGBufferVariants.setBaseShader(nullptr);
  m_shaders.clear();
  m_shaders.resize(static_cast<std::size_t>(ShaderSlot::Count));
  m_debugDefines = quillo::gl::MacroDefinitionSet();
  m_display.release();
  m_lightShaders.reset();
  m_reverseZMutator.reset();
  m_compressedNormalsMutator.reset();
  m_slots.renderTransparentObjects = nullptr;
  m_slots.compositeTransparentObjects = nullptr;
  m_transparency.reset();
  m_motionBlur.reset();
  m_aoSelector.reset(m_gbuffer);
  m_hiz.reset();
  m_hizVisibility.reset();
  m_slots.subSurfaceScattering = nullptr;
  m_slots.screenSpaceReflections = nullptr;
  m_subSurfaceScattering.reset();
  m_reflections.reset();
  m_dof.reset();
  m_fxaa.reset();
  m_bloom.reset();
  m_fog.reset();
  m_toneMapping.reset();
  m_finalOutput.reset();
  m_secondaryOutput.reset();
  for (auto* handle : {&m_gbufferColor, &m_directLightHandle, &m_indirectLightHandle, &m_lightAndShadowHandle,
                       &m_aoHandle, &m_subSurfaceHandle}) {
    handle->release();
  }
  m_gbufferDepth.release();
  m_backfaceDepthHandle.release();
  for (auto* target : {&m_forward, &m_gbuffer, &m_backfaceDepth, &m_lightAndShadow, &m_directLight,
                       &m_indirectLight, &m_lightComposition, &m_shadowBuffer, &m_gamma, &m_additiveBlend, &m_skybox,
                       &m_skyboxComposite, &m_subSurface}) {
    target->unregisterAllConsumers();
    target->destroy();
  }
  m_prevFrameDepth.destroy();
  m_transparentGBuffer.destroy();
  quillo::cg::SampleGenerator2d::releaseGenerators();
  FullscreenQuad::instance().cleanup();
  if (m_vertexArray != 0) {
    glDeleteVertexArrays(1, &m_vertexArray);
    m_vertexArray = 0;
  }
  m_pool.releaseAll();
  m_unavailable.clear();
  m_isInitialized = false;
}

void PrydenRenderer::connectAmbientOcclusionOutput(IAmbientOcclusionPass& pass) {
  if (!pass.registerOutputConsumer(*this, m_aoHandle)) {
    LOG(WARNING) << "[" << kTag << "] the ambient-occlusion output could not be registered";
  }
}

void PrydenRenderer::registerDebugBuffers() {
  auto debug = registered<RenderDebugSettings>();
  m_textures.setDebugSettings(debug.get());
  const std::string selectedName = m_textures.nameAt(debug->selectedFramebuffer);
  m_textures.clear();
  m_textures.addColorAttachment("Scene::Backface::Color", &m_backfaceDepth, 0);
  m_textures.addDepthAttachment("Scene::Backface::Depth", &m_backfaceDepth);
  const char* gbufferNames[] = {"Gbuffer::Albedo",   "Gbuffer::Normals",  "Gbuffer::LUT",      "Gbuffer::Specular",
                                "Gbuffer::Positions", "Gbuffer::Emissive", "Gbuffer::Velocity", "Gbuffer::ClearCoat"};
  for (std::uint8_t i = 0; i < 8; ++i) {
    m_textures.addColorAttachment(gbufferNames[i], &m_gbuffer, i);
  }
  m_textures.addDepthAttachment("Gbuffer::Depth", &m_gbuffer);
  m_textures.addTextureSource("PrevFrame::Depth", [this]() { return m_prevFrameDepth.getDepthTexture().get(); });
  const char* transparencyNames[] = {"POIT::Accumulation", "POIT::Modulation",     "POIT::Refraction|Opacity",
                                     "POIT::Reflection",   "POIT::EnvRefraction", "POIT::Transmission",
                                     "POIT::Velocity"};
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
  names.emplace_back("Shadowmap");
  const int index = m_textures.indexOf(selectedName);
  debug->selectedFramebuffer = index < 0 ? 0 : index;
  debug->framebufferNames = std::move(names);
}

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

IRenderResultProducer* PrydenRenderer::getInputTarget(MultiPassInput input) {
  switch (input) {
    case MultiPassInput::LightAndShadow: return &m_lightAndShadow;
    case MultiPassInput::IndirectLight: return &m_indirectLight;
    case MultiPassInput::SkyboxComposite: return &m_skyboxComposite;
    case MultiPassInput::AmbientOcclusion: {
      auto* pass = m_aoSelector.getPass();
      return pass != nullptr ? pass->getOutputTarget() : nullptr;
    }
    case MultiPassInput::GBufferDepth:
    case MultiPassInput::GBufferColors: return &m_gbuffer;
    case MultiPassInput::None: break;
  }
  return nullptr;
}

std::shared_ptr<RenderBufferHandle> PrydenRenderer::exportAmbientOcclusion(std::shared_ptr<RenderBufferHandle> result) {
  auto* pass = m_aoSelector.getPass();
  return pass != nullptr ? pass->exportResult(std::move(result)) : result;
}

std::shared_ptr<RenderBufferHandle> PrydenRenderer::applyAntiAliasing(const quillo::gl::Texture& texture) {
  return m_fxaa ? m_fxaa->render(&texture, 1) : nullptr;
}

void PrydenRenderer::withReverseZ(const quillo::cg::Camera& camera, const std::function<void()>& draw) {
  if (!m_reverseZ) {
    draw();
    return;
  }
  auto& mutableCamera = const_cast<quillo::cg::Camera&>(camera);
  quillo::gl::Helper::applyDepthConvention(mutableCamera, true);
  draw();
  quillo::gl::Helper::applyDepthConvention(mutableCamera, false);
}

void PrydenRenderer::runTimedPass(FrameInfo& frameInfo, const std::string& name, const std::function<void()>& body) {
  m_steps.run(frameInfo, name, body);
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

void PrydenRenderer::setCameraUniforms(quillo::gl::Shader& shader, const quillo::cg::Camera& camera,
                                       std::int32_t cubeFace, const PrydenScene* scene) const {
  shader.use();
  const glm::mat4 view = camera.getViewMatrix();
  glm::mat4 previousView = camera.getPreviousViewMatrix();
  if (previousView == glm::mat4(1.0f)) {
    previousView = view;
  }
  shader.setUniform("uViewMatrix", view);
  shader.setUniform("uProjectionMatrix", camera.getProjectionMatrix());
  shader.setUniform("uRenderProjectionMatrix", camera.getRenderProjectionMatrix());
  shader.setUniform("uEyePositionWorld", glm::vec3(glm::inverse(view)[3]));
  shader.setUniform("uPrevViewMatrix", previousView);
  shader.setUniform("uFrameWidth", static_cast<GLint>(m_width));
  shader.setUniform("uFrameHeight", static_cast<GLint>(m_height));
  if (cubeFace < 0 || scene == nullptr || !scene->getSceneDescription().getCamera()) {
    shader.setUniform("uClipLong", 0);
    shader.setUniform("uClipLat", 0);
    return;
  }
  const auto& settings = *scene->getSceneDescription().getCamera();
  shader.setUniform("uClipLong", settings.clipLongitude ? 1 : 0);
  shader.setUniform("uClipLat", settings.clipLatitude ? 1 : 0);
  shader.setUniform("uClipTopBottom", settings.sphericalOutputLayout != 0 ? 1 : 0);
  shader.setUniform("uClipEpsilon", settings.sphericalOutputLayout == 0 ? 0.008726646f : 0.0f);
  shader.setUniform("uLongAngleLimits", settings.longitudeRange);
  shader.setUniform("uLatAngleLimits", settings.latitudeRange);
  shader.setUniform("uCurrentCubeFace", static_cast<GLint>(cubeFace));
  shader.setUniform("uProjectionParams", glm::vec4(static_cast<float>(m_width), static_cast<float>(m_height),
                                                   camera.getVerticalFov(), camera.getHorizontalFov()));
}

void PrydenRenderer::setFrameUniforms(quillo::gl::Shader& shader, const quillo::cg::Camera& camera) const {
  glm::mat4 previousView = camera.getPreviousViewMatrix();
  if (previousView == glm::mat4(1.0f)) {
    previousView = camera.getViewMatrix();
  }
  shader.setUniform("uViewMatrix", camera.getViewMatrix());
  shader.setUniform("uPrevViewMatrix", previousView);
  shader.setUniform("uProjectionMatrix", camera.getProjectionMatrix());
  shader.setUniform("uRenderProjectionMatrix", camera.getRenderProjectionMatrix());
  shader.setUniform("uFrameWidth", static_cast<GLint>(m_gbuffer.getWidth()));
  shader.setUniform("uFrameHeight", static_cast<GLint>(m_gbuffer.getHeight()));
  const auto* depth = m_gbufferDepth.getTexture();
  glBindTextureUnit(1, depth != nullptr ? depth->getTextureId() : 0);
  if (const auto* sampler = const_cast<SamplerCache&>(m_samplers).getSampler(samplers::clampToEdgeNearestPointSampler())) {
    shader.bindSampler(1, *sampler);
  }
  shader.setUniform("uDepthBuffer", 1);
}

void PrydenRenderer::renderTextureToScreen(const quillo::gl::Texture* texture,
                                           const RenderToTextureDisplay::Rectangle& rectangle, GLuint framebuffer,
                                           const DisplayAdjustments* adjustments) {
  if (texture == nullptr || texture->getTextureId() == 0) {
    return;
  }
  m_display.render(*texture, rectangle, framebuffer, adjustments);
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

void PrydenRenderer::clearFinalOutput() {
  if (m_finalOutput && m_finalOutput->getTexture() != nullptr) {
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glClearTexImage(m_finalOutput->getTexture()->getTextureId(), 0, GL_RGBA, GL_FLOAT, zero);
  }
}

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
  if (!m_brdfLut.isReady()) {
    m_brdfLut.build(512, 512);
  }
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
    m_additiveBlend.setColorRetained(0, true);
    m_additiveBlend.bind();
    glUseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_additiveBlend.unbind();
    if (samples.samples.size() > 1) {
      quillo::gl::DebugGroup label("Multitap sample count: #" + std::to_string(samples.samples.size()));
    }
  }
  renderShadowmaps(*scene, viewCamera);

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
      m_clustered->cullLights(camera, sample.scene.getLightBuffer());
    }
    // Disabled volumetrics still note a changed grid request; only an enabled step is timed.
    if (m_media->isEnabled(sample.scene)) {
      runTimedPass(frameInfo, "render participating media",
                   [&]() { m_media->render(sample.scene, camera, m_samplers, sample.operation); });
    } else {
      m_media->render(sample.scene, camera, m_samplers, sample.operation);
    }
    if (m_slots.renderSkybox) {
      quillo::gl::DebugGroup group("Skybox");
      auto trace = shared::qRuntimeLogger::getInstance().beginTrace("Skybox");
      skybox = m_slots.renderSkybox(sample);
    } else {
      reportUnavailable("Skybox");
    }
  }
  camera.setJitter(jitter);
  camera.updateProjection();

  {
    quillo::gl::DebugGroup group("render direct lights");
    auto trace = shared::qRuntimeLogger::getInstance().beginTrace("render direct lights");
    m_lightAndShadow.retainColorAttachments({0, 1, 2, 3});
    m_lightAndShadow.bind();
    clearLightAccumulation();
    glViewport(0, 0, m_width, m_height);
    (void)runSlot(frameInfo, "Lights", m_slots.renderLights, sample);
    m_lightAndShadow.unbind();
    m_lightAndShadow.dropColorAttachments({0, 1, 2, 3}, true);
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

BufferPtr PrydenRenderer::runPostSteps(const SampleContext& frame, BufferPtr current) {
  auto& frameInfo = frame.frameInfo;
  const auto& settings = frame.renderSettings;
  const auto texture = [&]() -> const quillo::gl::Texture* { return current ? current->getTexture() : nullptr; };
  if (settings.fogEnabled && m_fog) {
    runTimedPass(frameInfo, "fog", [&]() {
      if (auto fogged = m_fog->render(settings, frame.renderCamera, current)) {
        current = std::move(fogged);
      }
    });
  }
  if (m_fog) {
    m_fog->releaseInputs();
  }
  const auto* cameraSettings = frame.scene.getSceneDescription().getCamera().get();
  if (settings.depthOfFieldEnabled && settings.depthOfFieldSamples > 0 && cameraSettings != nullptr && current) {
    runTimedPass(frameInfo, "dof", [&]() {
      if (auto blurred = m_dof->render(settings, *cameraSettings, frame.renderCamera, texture())) {
        current = std::move(blurred);
      }
    });
  }
  m_dof->releaseInputs();
  if (settings.bloomEnabled && current) {
    runTimedPass(frameInfo, "bloom", [&]() {
      if (auto bloomed = m_bloom->render(settings, texture())) {
        current = std::move(bloomed);
      }
    });
  }
  if (settings.tonemappingEnabled && current) {
    runTimedPass(frameInfo, "tone-mapping", [&]() {
      if (auto mapped = m_toneMapping->render(settings, texture())) {
        current = std::move(mapped);
      }
    });
  }
  if (frame.scene.isMotionBlurActive() && !frameInfo.live && current) {
    runTimedPass(frameInfo, "motion-blur", [&]() {
      if (auto blurred = m_motionBlur->render(settings, frame.renderCamera, frame.scene.hasTransparentMaterials(),
                                              current, &m_transparentGBuffer)) {
        current = std::move(blurred);
      }
    });
  }
  m_motionBlur->releaseInputs();
  if ((settings.antiAliasingMode == 1 || settings.antiAliasingMode == 2) && current) {
    runTimedPass(frameInfo, "fxaa", [&]() { current = m_fxaa->apply(settings, current); });
  }
  if (m_slots.postEffects) {
    runTimedPass(frameInfo, "post-processing (vign, chromabr)", [&]() { current = m_slots.postEffects(frame, current); });
  } else {
    reportUnavailable("post-processing (vign, chromabr)");
  }
  return carry(current);
}

}  // namespace pryden
