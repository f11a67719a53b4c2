/*
 * Sets up, resizes and tears down what the deferred renderer draws with, and gives the frame's
 * steps shared helpers for uniforms, program choice and the depth convention. Control runs from
 * initialize through resize and reloadShaders to cleanup, after which initialize may run again.
 * Programs live in slots filled from one table. The reverse-depth and compressed-normals flags
 * reach those programs only at set-up or reload, while withReverseZ reads its flag on every call.
 * Passes hold references to the targets and to one another, which fixes the order in which they
 * are made and released.
 */
#include "renderer/core/PrydenRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "base/cg/SampleGenerator2d.h"
#include "settings/FrameInfo.h"
#include "settings/SSAODebugSettings.h"
#include "settings/SettingsRegistry.h"
#include "gl/Helper.h"
#include "gl/Info.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/HardwareCapabilitiesQuery.h"
#include "renderer/common/LightShaderLibrary.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SceneDrawable.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/core/DebugDefines.h"
#include "renderer/core/FrameSampling.h"
#include "renderer/core/TransparencyVolumetrics.h"
#include "renderer/core/detail/RendererSupport.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/LightModel.h"
#include "renderer/lights/ParticipatingMediaPass.h"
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
#include "renderer/shading/DebugVisualisation.h"
#include "renderer/shading/DeferredLightPass.h"
#include "renderer/shading/LightCompositionPass.h"
#include "renderer/shading/MultiFrameBlendPass.h"
#include "renderer/shading/PostEffectsPass.h"
#include "renderer/shading/SkyboxPass.h"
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

using renderer_detail::kTag;
using renderer_detail::registered;

namespace {

// Used both when the motion blur pass is made and when it is resized; the two must agree, or the
// pass would change its tiling at the first resize.
constexpr int kMotionBlurTiles = 5;

// Tries the caller's pool, then the process's pool, and only then makes one. The unique pointer is
// filled in the last case alone, so a borrowed pool is never deleted here.
RenderBufferPool& choosePool(RenderBufferPool* given, std::unique_ptr<RenderBufferPool>& own) {
  if (given != nullptr) {
    return *given;
  }
  if (RenderBufferPool::instance() != nullptr) {
    return *RenderBufferPool::instance();
  }
  // The constructor passes m_ownPool, which is declared before m_pool and so already exists when
  // this runs. Swapping the two declarations would let the pointer's own initialisation come after
  // this assignment.
  own = std::make_unique<RenderBufferPool>();
  return *own;
}

// One program of the renderer: where it is stored, its source files and the definitions it starts
// with. Set-up and reload both walk these rows, so a new program needs a slot and a row here.
struct ShaderRow {
  PrydenRenderer::ShaderSlot slot;
  const char* name;
  quillo::gl::ShaderFiles files;
  quillo::gl::MacroDefinitions definitions;
  // False leaves the program created but not built by setupShaders or reloadShaders; NormalDebug
  // is the one such row, so its user has to see to the build.
  bool compileAtSetup;
};

// The optional stages are positional, with geometry first: a tessellated program has to pass an
// empty geometry name before its control and evaluation files.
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

// Built afresh on each call, so changing a returned row has no effect on later calls. The plain
// and tessellated rows share gbuffer.vs; DISABLE_TESSELLATION is what tells the vertex stage that
// no tessellation stages follow.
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

// Makes no GL objects of its own. The initialisers rely on declaration order: the pool before the
// targets that borrow from it, and the G-buffer and previous depth before the ambient-occlusion
// selector that is handed them. The slots are sized now, so getShader answers null instead of
// reading past the end before set-up.
PrydenRenderer::PrydenRenderer(RenderBufferPool* pool)
    : m_pool(choosePool(pool, m_ownPool)),
      m_depthPeels(m_pool),
      m_aoSelector(makeAmbientOcclusionPassCreator(m_gbuffer, &m_prevFrameDepth)) {
  m_shaders.resize(static_cast<std::size_t>(ShaderSlot::Count));
}

// Warns instead of calling cleanup, because releasing GL objects needs the context to be current
// and a destructor cannot be sure of that.
PrydenRenderer::~PrydenRenderer() {
  if (m_isInitialized) {
    LOG(WARNING) << "[" << kTag << "] destroyed without cleanup";
  }
}

// Builds from the bottom up: shared resources, samplers, formats, targets, passes, registrations,
// the frame sequence, then shaders. A second call answers true at once and ignores its size, so a
// new size has to go through resize. Missing area-light tables or a failed transparent G-buffer
// are logged and do not stop the set-up.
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
  // The function pointer is checked as well as the extension, since calling an entry point that
  // was not loaded would crash. The raised thread count covers the shader work up to the matching
  // call near the end.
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

  // The argument picks the filter: false gives the nearest pair and true the linear pair. Each
  // filter has a comparing sampler and one that returns the plain depth.
  ShadowSamplers shadowSamplers;
  shadowSamplers.nearestCompare = m_samplers.getSampler(ShadowMemoryManager::compareSamplerDesc(false));
  shadowSamplers.nearestDepth = m_samplers.getSampler(ShadowMemoryManager::depthSamplerDesc(false));
  shadowSamplers.linearCompare = m_samplers.getSampler(ShadowMemoryManager::compareSamplerDesc(true));
  shadowSamplers.linearDepth = m_samplers.getSampler(ShadowMemoryManager::depthSamplerDesc(true));
  m_shadowMemory = std::make_unique<ShadowMemoryManager>(shadowSamplers);

  m_width = width;
  m_height = height;
  // The baseline viewport depends on the size, so it is set as soon as the size is known; resize
  // does the same.
  m_stateTracker.setBaseline(RenderState::forSize(m_width, m_height));
  // Only the request matters here, and the results are dropped: it brings the common samplers into
  // the cache before the first frame. setFrameUniforms later asks for the nearest clamp sampler
  // from this list.
  for (const auto* desc : {&samplers::repeatTrilinearSampler(), &samplers::clampToEdgeNearestPointSampler(),
                           &samplers::clampToEdgeAnisotropySampler(), &samplers::clampToEdgeTrilinearSampler(),
                           &samplers::clampToEdgeLinearSampler(), &samplers::mirrorRepeatTrilinearSampler(),
                           &samplers::brdfLutSampler(), &samplers::prefEnvironmentSampler()}) {
    (void)m_samplers.getSampler(*desc);
  }
  m_clustered = std::make_unique<ClusteredShadingPass>();
  m_clustered->loadShaders();
  // Keeps a reference to the clustered pass, so that one must be made first and released last.
  m_media = std::make_unique<ParticipatingMediaPass>(*m_clustered, m_samplers, SettingsRegistry::instance());
  m_brdfLut.initialize();
  m_copyFramebuffer.create();

  // The targets are created with the formats picked here, so this has to come before
  // initializeTargets.
  chooseTargetFormats();
  initializeTargets();
  // There is no scene yet, hence the null. The targets must already exist, because the selector
  // reaches the G-buffer through this renderer as its host.
  m_aoSelector.update(*this, nullptr, 3, *registered<SSAODebugSettings>());
  createPasses();
  registerConsumers();
  buildFrameSequence();
  m_depthPeels.initialize(*this, m_width, m_height);
  quillo::cg::SampleGenerator2d::registerGenerator(kAntialiasingGenerator,
                                                   std::make_unique<quillo::cg::RotatedGrid2dSampleGenerator>());
  registerDebugBuffers();
  // Asks the transparency pass for its depth-convention shaders, so createPasses must have run
  // before.
  setupShaders();
  m_display.initialize();
  glCreateVertexArrays(1, &m_vertexArray);
  // A core-profile context refuses to draw without a bound vertex array, even when a shader makes
  // its vertices itself.
  glBindVertexArray(m_vertexArray);
  if (parallel && glMaxShaderCompilerThreadsARB != nullptr) {
    // By the extension's rules a count of zero asks for no parallel compilation, so the background
    // threads are given back once the bulk of the shaders is set up.
    glMaxShaderCompilerThreadsARB(0);
  }
  createShadingPasses();
  // Set last: until then reloadShaders and cleanup return at once, because they use passes that
  // exist only after a full set-up.
  m_isInitialized = true;
  return true;
}

// Needs the size, the targets and the clustered and media passes in place. Many passes keep
// references to the targets passed here, so the targets must outlive them.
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
  // The motion blur pass must already exist, as the transparency is given its front-face depth
  // input as a consumer. For the same reason cleanup releases the transparency first.
  m_transparency->addFrontfaceDepthConsumer(*m_motionBlur, m_motionBlur->getFrontfaceDepthInput());
  if (m_media) {
    m_transparencyVolumetrics = std::make_unique<TransparencyVolumetrics>(*m_media);
  }
  m_subSurfaceScattering = std::make_unique<SubSurfaceScatteringPass>(m_gbuffer, m_directLight, m_pool);
  m_subSurfaceScattering->initialize(m_width, m_height, m_samplers);
  m_reflections =
      std::make_unique<ScreenSpaceReflectionPass>(m_width, m_height, m_gbuffer, m_backfaceDepth, m_samplers, m_pool);
}

// Works in three stages: create the programs, put the debug, depth and normal definitions on them,
// then build. Building last lets the first build already see the definitions, instead of building
// once without them and again with them.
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
  // Starts switched off, so the first toggle turns it to "1". The cascade-clip definition is not
  // set here; the toggle treats a missing one as off too.
  m_debugDefines.setDefinition("PRYD_DEBUG_SHADOW_INTENSITY", "0");
  m_debugDefines.apply();
  // Programs that depend on which end of the depth range is near. The transparency pass adds its
  // own, so one mutator switches them together.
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

// Null for an index outside the table, and for a slot not filled before set-up or after cleanup.
// Count itself is 9 with nine slots, so it fails the test 9 < 9 and gives null as well.
quillo::gl::Shader* PrydenRenderer::getShader(ShaderSlot slot) const {
  const auto index = static_cast<std::size_t>(slot);
  return index < m_shaders.size() ? m_shaders[index].get() : nullptr;
}

// Recognises the chosen program by its address, so a copy or a program from elsewhere gets null.
// The material's texture set forms the variant's key, so materials with the same set share one
// program.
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
  // Set on first use, not at set-up. After cleanup the base is null and the next set-up makes new
  // programs, so the first call afterwards attaches the new one.
  if (variants->getBaseShader() != &selected) {
    variants->setBaseShader(&selected);
  }
  const std::uint32_t textures = material.getSurfaceTextures();
  // The lambda supplies the definitions for the variant. It takes the texture bits by value, so it
  // does not depend on this function's locals.
  return variants->getShader(Material::surfaceTextureName(textures), [textures] {
    const auto definitions = Material::surfaceTextureDefinitions(textures);
    return quillo::gl::MacroDefinitions(definitions.begin(), definitions.end());
  });
}

// Call this after setReverseZ or setCompressedNormals, which only store their flag. The mutators
// are updated before the rebuilds so that the programs are built with the new definitions; the
// passes receive the flags as arguments.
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
  // The selector may hold no pass, so this one is checked, while the passes made by initialize are
  // used directly.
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
  reloadShadingShaders();
}

void PrydenRenderer::toggleShadowDebugDefines(bool toggleShadowIntensity, bool toggleCascadedShadowClip) {
  // Keeps a missing definition apart from an existing one by passing an empty optional, and leaves
  // the choice of the next value to toggledDebugDefineValue. With "0" stored, one call stores "1"
  // and the next stores "0".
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
  // Hands the changed set to its shaders before they are rebuilt; in the other order the rebuild
  // would still use the old values.
  m_debugDefines.apply();
  std::map<quillo::data::Identifier, quillo::gl::Shader*> shaders;
  m_debugDefines.copyShadersTo(shaders);
  for (const auto& [id, shader] : shaders) {
    (void)rebuildShader(shader);
  }
}

// Null entries are skipped, so callers may pass programs that were not made. A shader is built
// here only if the definitions left it needing that, which spares a compile when nothing changed.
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

// Removes an entry only when the id leads to this very shader, so a different shader registered
// under the same id stays. The removed shader keeps its current definitions and is not rebuilt.
void PrydenRenderer::removeDebugDefineShaders(const std::vector<quillo::gl::Shader*>& shaders) {
  for (quillo::gl::Shader* shader : shaders) {
    const auto entry = shader != nullptr ? m_debugDefines.shaders.find(shader->getId()) : m_debugDefines.shaders.end();
    if (entry != m_debugDefines.shaders.end() && entry->second == shader) {
      m_debugDefines.shaders.erase(entry);
    }
  }
}

// Needs a completed initialize, since it uses the passes without checking them. An unchanged size
// does nothing, and a size such as 1920 x 0 is refused with the old targets left as they were.
void PrydenRenderer::resize(int width, int height) {
  if (width == m_width && height == m_height) {
    return;
  }
  if (width <= 0 || height <= 0) {
    LOG(WARNING) << "[" << kTag << "] refusing to resize framebuffer to [ " << width << ", " << height << " ]";
    return;
  }
  LOG(INFO) << "[pryden::PrydenRenderer::resize] resize framebuffer to [ " << width << ", " << height << " ]";
  // The outputs and registrations let go of their old-size textures before the targets change, so
  // that no step reads a texture of the former size and the buffers are not held needlessly.
  m_finalOutput.reset();
  m_secondaryOutput.reset();
  for (auto* handle : {&m_gbufferColor, &m_directLightHandle, &m_indirectLightHandle, &m_lightAndShadowHandle,
                       &m_aoHandle}) {
    handle->releaseTextures();
  }
  m_gbufferDepth.releaseTexture();
  m_width = width;
  m_height = height;
  m_stateTracker.setBaseline(RenderState::forSize(m_width, m_height));
  bool ok = true;
  for (auto* target : {&m_forward, &m_gbuffer, &m_backfaceDepth}) {
    // The call stands before "&& ok" on purpose: written the other way round, one failure would
    // short-circuit and leave the remaining targets at the old size.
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
  // One failure does not undo the rest: the renderer goes on at the new size and reports it once,
  // after everything has been tried.
  if (!ok) {
    LOG(WARNING) << "[" << kTag << "] a render target could not be resized to " << width << " x " << height;
  }
}

// Takes things down users first: passes before what they refer to, registrations before targets,
// and the pool's buffers near the end. A second call does nothing, and the emptied state allows a
// new initialize.
void PrydenRenderer::cleanup() {
  if (!m_isInitialized) {
    return;
  }
  releaseShadingPasses();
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
  // The variant sets point to the base programs, so they are detached before those programs are
  // destroyed two lines below.
  m_primitiveGBufferVariants.setBaseShader(nullptr);
  m_tessellatedGBufferVariants.setBaseShader(nullptr);
  m_shaders.clear();
  // Puts the empty slots back, since setupShaders assigns by index and does not grow the vector.
  m_shaders.resize(static_cast<std::size_t>(ShaderSlot::Count));
  // Holds plain pointers to shaders, so it is emptied before the light shader library that owns
  // two of them goes.
  m_debugDefines = quillo::gl::MacroDefinitionSet();
  m_display.release();
  m_lightShaders.reset();
  m_reverseZMutator.reset();
  m_compressedNormalsMutator.reset();
  m_transparency.reset();
  m_motionBlur.reset();
  // Given the G-buffer, which therefore still has to exist; it is destroyed further down.
  m_aoSelector.reset(m_gbuffer);
  m_hiz.reset();
  m_hizVisibility.reset();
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
    // Consumers are dropped before the target is destroyed, so that no registration outlives it.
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
  // Comes after the handles and targets above have let go of their buffers, as nothing may still
  // use a buffer that the pool deletes.
  m_pool.releaseAll();
  m_unavailable.clear();
  m_isInitialized = false;
}

void PrydenRenderer::connectAmbientOcclusionOutput(IAmbientOcclusionPass& pass) {
  if (!pass.registerOutputConsumer(*this, m_aoHandle)) {
    LOG(WARNING) << "[" << kTag << "] the ambient-occlusion output could not be registered";
  }
}

// Draws with near and far swapped in depth: far is 0 and near is 1, so depth is cleared to 0.0 and
// a nearer fragment passes with GL_GEQUAL. The GL state and the camera's projection must change
// together, or the depth test would reject the wrong side. With the flag off, the draw runs with
// the state as it stands.
void PrydenRenderer::withReverseZ(const quillo::cg::Camera& camera, const std::function<void()>& draw) {
  if (!m_reverseZ) {
    draw();
    return;
  }
  // The camera is altered during the draw and set back afterwards, so the object behind the
  // reference must not itself be defined const.
  auto& mutableCamera = const_cast<quillo::cg::Camera&>(camera);
  // A camera of the Matrix type is drawn as it is: neither its projection nor the GL state is
  // switched.
  if (mutableCamera.getProjectionType() == quillo::cg::ProjectionType::Matrix) {
    draw();
    return;
  }
  const auto convention = [&](bool isReverseDepth) {
    RenderState state = currentRenderState();
    state.clipOrigin = GL_LOWER_LEFT;
    // The range from zero to one keeps the fine floating-point steps near 0 for far distances;
    // mapping from minus one to one would lose that gain.
    state.clipDepth = isReverseDepth ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE;
    state.depthFunction = isReverseDepth ? GL_GEQUAL : GL_LESS;
    state.depthClearValue = isReverseDepth ? 0.0 : 1.0;
    useRenderState(state);
    mutableCamera.setReverseDepth(isReverseDepth);
    mutableCamera.updateProjection();
  };
  convention(true);
  draw();
  // Goes back to the standard convention, not to whatever was set before. Calls must therefore not
  // be nested: the rest of an outer draw would run with standard depth.
  convention(false);
}

void PrydenRenderer::setCameraUniforms(quillo::gl::Shader& shader, const quillo::cg::Camera& camera,
                                       std::int32_t cubeFace, const PrydenScene* scene) const {
  shader.use();
  const glm::mat4 view = camera.getViewMatrix();
  glm::mat4 previousView = camera.getPreviousViewMatrix();
  // An identity matrix is taken to mean that no previous view was recorded. Using the current view
  // then gives no camera motion, where the identity would show as a large jump.
  if (previousView == glm::mat4(1.0f)) {
    previousView = view;
  }
  shader.setUniform("uViewMatrix", view);
  shader.setUniform("uProjectionMatrix", camera.getProjectionMatrix());
  shader.setUniform("uRenderProjectionMatrix", camera.getRenderProjectionMatrix());
  // The last column of the inverse view is the camera's position: a view that shifts the world by
  // -5 in z has an inverse that shifts by +5, which gives (0, 0, 5).
  shader.setUniform("uEyePositionWorld", glm::vec3(glm::inverse(view)[3]));
  shader.setUniform("uPrevViewMatrix", previousView);
  shader.setUniform("uFrameWidth", static_cast<GLint>(m_width));
  shader.setUniform("uFrameHeight", static_cast<GLint>(m_height));
  // The two clip switches are written even when clipping is off, because a program keeps its
  // uniforms between draws and could still hold those of an earlier cube face. The other clip
  // uniforms stay as they were.
  if (cubeFace < 0 || scene == nullptr || !scene->getSceneDescription().getCamera()) {
    shader.setUniform("uClipLong", 0);
    shader.setUniform("uClipLat", 0);
    return;
  }
  const auto& settings = *scene->getSceneDescription().getCamera();
  shader.setUniform("uClipLong", settings.clipLongitude ? 1 : 0);
  shader.setUniform("uClipLat", settings.clipLatitude ? 1 : 0);
  // The layout drives both values in opposite directions: layout 0 gives no top-bottom clip with
  // the small epsilon, and any other layout gives the clip with an epsilon of zero.
  shader.setUniform("uClipTopBottom", settings.sphericalOutputLayout != 0 ? 1 : 0);
  shader.setUniform("uClipEpsilon", settings.sphericalOutputLayout == 0 ? 0.008726646f : 0.0f);
  shader.setUniform("uLongAngleLimits", settings.longitudeRange);
  shader.setUniform("uLatAngleLimits", settings.latitudeRange);
  shader.setUniform("uCurrentCubeFace", static_cast<GLint>(cubeFace));
  shader.setUniform("uProjectionParams", glm::vec4(static_cast<float>(m_width), static_cast<float>(m_height),
                                                   camera.getVerticalFov(), camera.getHorizontalFov()));
}

// Takes the size from the G-buffer rather than from m_width and m_height, so it matches the depth
// texture bound here. Unlike setCameraUniforms, it does not call use on the shader itself.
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
  // Texture 0 clears the unit when the registration holds no depth, so that a texture left there
  // by an earlier step is not read as depth.
  glBindTextureUnit(1, depth != nullptr ? depth->getTextureId() : 0);
  // The cast is needed because looking up a sampler is not a const operation on the cache, while
  // this method is const.
  if (const auto* sampler = const_cast<SamplerCache&>(m_samplers).getSampler(samplers::clampToEdgeNearestPointSampler())) {
    shader.bindSampler(1, *sampler);
  }
  shader.setUniform("uDepthBuffer", 1);
}

void PrydenRenderer::renderTextureToScreen(const quillo::gl::Texture* texture,
                                           const RenderToTextureDisplay::Rectangle& rectangle, GLuint framebuffer,
                                           const DisplayAdjustments* adjustments) {
  // A texture object can exist without GL storage, so its id is checked as well as the pointer.
  if (texture == nullptr || texture->getTextureId() == 0) {
    return;
  }
  m_display.render(*texture, rectangle, framebuffer, adjustments);
}

}  // namespace pryden
