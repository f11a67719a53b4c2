/*
 * Lights the G-buffer into the bound light target in one of two ways, chosen per frame by render.
 * With clustering enabled, one shader variant reads the cluster and light buffers and covers the
 * screen in one or more passes; otherwise the lit lights are grouped into draws for their light
 * models, which can call back into this pass for blending, uniforms, samplers and the quad. Both
 * ways rely on m_frame, which points at the caller's frame while render runs. Call initialize
 * before the first render, because it fetches the samplers and builds the shaders.
 */
#include "renderer/shading/DeferredLightPass.h"

#include <algorithm>

#include <glm/mat4x4.hpp>

#include "base/cg/Camera.h"
#include "gl/FeaturedShader.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/SpecularDistribution.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/IClusteredLightsProvider.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/ILightScene.h"
#include "renderer/lights/IVolumetricLightingProvider.h"
#include "renderer/lights/LightModel.h"
#include "renderer/lights/MultiPassExtinctionHelper.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/shading/IDeferredLightScene.h"
#include "renderer/targets/ShadowMemoryManager.h"
#include "renderer/shading/detail/ShadingSupport.h"
#include "settings/HardwareCapabilities.h"
#include "settings/SettingsRegistry.h"
#include "scenemodel/Light.h"

namespace pryden {

namespace {

using quillo::gl::MacroDefinitions;
using quillo::gl::Shader;

// These four names are the keys under which loadShaders registers the variants and
// getClusteredShader looks them up, so both must go through the same constants.
constexpr const char* kPerspective = "Perspective Clustering";
constexpr const char* kPerspectiveVolumetrics = "Perspective Clustering with Volumetrics";
constexpr const char* kOrthographic = "Orthographic Clustering";
constexpr const char* kOrthographicVolumetrics = "Orthographic Clustering with Volumetrics";

// The four shadow macros go into each variant; the orthographic projection adds one entry and
// volumetrics add two, so (false, false) yields 4 entries and (true, true) yields 7.
MacroDefinitions clusteredMacros(bool isOrthographic, bool withVolumetrics) {
  MacroDefinitions macros = {{"FEATURE_USE_SHADOW_MAP_PLANAR", ""},
                             {"FEATURE_USE_SHADOW_MAP_ARRAY", ""},
                             {"FEATURE_BIND_ALL_SHADOW_MAPS", ""},
                             {"FEATURE_BIND_DEPTH_SHADOW_MAP", ""}};
  if (isOrthographic) {
    macros["ORTHOGRAPHIC_PROJECTION"] = "";
  }
  if (withVolumetrics) {
    macros["FEATURE_VOLUMETRICS"] = "";
    macros["NUM_EXTINCTION_MAP_SLOTS"] = "1";
  }
  return macros;
}

bool isOrthographic(const quillo::cg::Camera& camera) {
  return camera.getProjectionType() == quillo::cg::ProjectionType::Orthographic;
}

// A light that passes has a non-null light model, and groupLightDraws relies on that when it uses
// the model without a check. One of diffuse and specular is enough; with both off the light is
// left out.
bool isLit(const ILightComponent& component) {
  const shared::Light& light = component.getLight();
  return light.enabled && component.isVisible() && (light.source.diffuseEnabled || light.source.specularEnabled) &&
         component.getLightModel() != nullptr;
}

// The lights one per-light draw lights: of one model and, when more than one, of one draw key.
struct LightDraw {
  LightModel* model = nullptr;
  // Empty when the model gave no key, which keeps the light alone in its draw.
  std::optional<LightDrawKey> key;
  std::vector<ILightComponent*> components;
  // Filled in step with components, so both lists have the same length and order; renderPerLight
  // builds the timed pass title from it.
  std::vector<std::string> names;
};

// The scene's lit lights by draw, in the order of each draw's first light: a light joins the first
// draw of its model whose key equals its own and which has room left.
std::vector<LightDraw> groupLightDraws(const LightingArguments& arguments, const std::vector<SceneLight>& lights) {
  std::vector<LightDraw> draws;
  for (const SceneLight& light : lights) {
    if (light.component == nullptr || !isLit(*light.component)) {
      continue;
    }
    LightModel* model = light.component->getLightModel();
    const std::optional<LightDrawKey> key = model->getDrawKey(arguments, *light.component);
    // Points into draws, whose elements may move when emplace_back grows the vector, so it is
    // found anew for each light and must not be kept across iterations.
    LightDraw* joined = nullptr;
    // Without a key the light skips the search and opens its own draw. No later light joins that
    // draw, because a light that searches has a key and a set optional never equals an empty one.
    if (key) {
      for (LightDraw& draw : draws) {
        // Models are compared by name, so two model objects of one name can share a draw, which
        // then uses the first light's model. For one model, lights with keys K1, K2, K1 give two
        // draws, the first holding lights one and three. A full draw fails the size test and the
        // search goes on, so kMaxLightsPerDraw + 1 lights of one key give a full draw and a second
        // with one light.
        if (draw.model->getName() == model->getName() && draw.key == key &&
            draw.components.size() < LightModel::kMaxLightsPerDraw) {
          joined = &draw;
          break;
        }
      }
    }
    if (joined == nullptr) {
      joined = &draws.emplace_back(LightDraw{model, key, {}, {}});
    }
    joined->components.push_back(light.component);
    joined->names.push_back(light.nodeName);
  }
  return draws;
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares the types
// its unique_ptr members own, and deleting them needs the complete types.
DeferredLightPass::DeferredLightPass() : m_extinctionPasses(std::make_unique<MultiPassExtinctionHelper>()) {}
DeferredLightPass::~DeferredLightPass() = default;

// Call setGBufferConventions first if the defaults do not fit, because the loadShaders at the end
// reads m_conventions. Until this has run, the shadow sampler getters return null and
// getClusteredShader finds no variants.
void DeferredLightPass::initialize(SamplerCache& samplers) {
  m_defaultLight = LightComponent::createDefaultLight();
  m_nearestSampler = samplers.getSampler(samplers::clampToEdgeNearestPointSampler());
  m_linearSampler = samplers.getSampler(samplers::clampToEdgeLinearSampler());
  m_directionalCompareLinear = samplers.getSampler(samplers::directionalShadowmapCompareSampler());
  m_directionalDepthLinear = samplers.getSampler(samplers::directionalShadowmapDepthSampler());
  // The nearest samplers start from the same definitions as the linear ones, so an edit to a
  // shadow sampler definition reaches both.
  m_directionalCompareNearest = samplers.getSampler(samplers::nearestForm(samplers::directionalShadowmapCompareSampler()));
  m_directionalDepthNearest = samplers.getSampler(samplers::nearestForm(samplers::directionalShadowmapDepthSampler()));
  m_pointCompareLinear = samplers.getSampler(samplers::pointBasedShadowmapCompareSampler());
  m_pointDepthLinear = samplers.getSampler(samplers::pointBasedShadowmapDepthSampler());
  m_pointCompareNearest = samplers.getSampler(samplers::nearestForm(samplers::pointBasedShadowmapCompareSampler()));
  m_pointDepthNearest = samplers.getSampler(samplers::nearestForm(samplers::pointBasedShadowmapDepthSampler()));
  loadShaders();
}

void DeferredLightPass::loadShaders() {
  // The variants point at the base shader: drop them before the base they build from.
  m_clusteredFeatured.reset();
  // The assignment destroys the previous base shader, so a pointer to it or to one of its variants
  // must not be used after a reload.
  m_clusteredShader =
      Shader::createFromFiles("Clustered Lighting Shader", "data/fullscreen.vs", "data/Lighting/LightLuminanceClustered.fs",
                              {}, {});
  // The class reads m_conventions at this point alone, so changing the conventions leaves shaders
  // that are already loaded as they were.
  detail::applyGBufferConventions(m_clusteredShader.get(), m_conventions);
  m_clusteredFeatured = std::make_unique<quillo::gl::FeaturedShader>();
  m_clusteredFeatured->setBaseShader(m_clusteredShader.get());
  m_clusteredFeatured->setFeature(kPerspective, clusteredMacros(false, false));
  m_clusteredFeatured->setFeature(kPerspectiveVolumetrics, clusteredMacros(false, true));
  m_clusteredFeatured->setFeature(kOrthographic, clusteredMacros(true, false));
  m_clusteredFeatured->setFeature(kOrthographicVolumetrics, clusteredMacros(true, true));
}

// Returns null before the shaders are loaded as well as after a failed build, so callers need one
// check for both. The first request for a variant can hold up the render thread until its compile
// ends.
Shader* DeferredLightPass::getClusteredShader(const quillo::cg::Camera& camera, bool withVolumetrics) {
  if (!m_clusteredFeatured) {
    return nullptr;
  }
  const char* variant = isOrthographic(camera) ? (withVolumetrics ? kOrthographicVolumetrics : kOrthographic)
                                               : (withVolumetrics ? kPerspectiveVolumetrics : kPerspective);
  Shader* shader = m_clusteredFeatured->getShader(variant);
  // Waiting ends the compile but does not promise success, hence the second isReady test in the
  // return.
  if (shader != nullptr && !shader->isReady()) {
    shader->waitUntilCompiled();
  }
  return shader != nullptr && shader->isReady() ? shader : nullptr;
}

void DeferredLightPass::beginLightAccumulation() {
  // Diffuse, specular and emission add up light by light; the shadow attachment multiplies.
  RenderState accumulation = currentRenderState();
  // Fields not set here, such as the viewport, carry over from the current state. Depth testing is
  // off so that the full-screen quad reaches each pixel whatever the depth buffer holds.
  accumulation.isDepthWrite = false;
  accumulation.isDepthTest = false;
  for (GLuint buffer = 0; buffer < 4; ++buffer) {
    // Blending computes source * source factor + held * destination factor. In buffers 0, 1 and 3
    // both factors are one, so a held 0.2 and a drawn 0.3 become 0.5. Buffer 2 uses zero and the
    // source colour, so a held 0.8 and a drawn 0.5 become 0.4. As an alpha factor GL_SRC_COLOR
    // means the source alpha, so alpha is multiplied there too.
    const GLenum source = buffer == 2 ? GL_ZERO : GL_ONE;
    const GLenum destination = buffer == 2 ? GL_SRC_COLOR : GL_ONE;
    accumulation.blend[buffer] = {true, source, destination, source, destination, GL_FUNC_ADD, GL_FUNC_ADD};
  }
  useRenderState(accumulation);
}

// This is not a restore: blending goes off for each buffer, but depth test and depth write stay
// off as beginLightAccumulation left them. A later pass that needs depth must set it itself.
void DeferredLightPass::endLightAccumulation() {
  RenderState ended = currentRenderState();
  for (auto& blend : ended.blend) {
    blend.isEnabled = false;
  }
  useRenderState(ended);
}

// Serves the clustered draw and, through setLightingUniforms, the light models' shaders. It can
// run outside render, so each value taken from m_frame has a fallback or is skipped when there is
// no frame.
void DeferredLightPass::setCommonUniforms(Shader& shader, const quillo::cg::Camera& camera) {
  const glm::mat4 view = camera.getViewMatrix();
  const glm::mat4 projection = camera.getProjectionMatrix();
  // With column vectors the view applies first and the projection second. The two inverses below
  // undo them one at a time, from clip space to view space and from there to world space.
  shader.setUniform("uViewProjectionMatrix", projection * view);
  shader.setUniform("uInverseProjectionMatrix", glm::inverse(projection));
  shader.setUniform("uInverseViewMatrix", glm::inverse(view));
  shader.setUniform("uEyePositionWorld", camera.getPosition());
  shader.setUniform("uNearPlane", camera.getNear());
  shader.setUniform("uFarPlane", camera.getFar());
  // The cascaded shadows choose their cascade by the depth in this view.
  shader.setUniform("uSceneViewMatrix", view);
  const GBufferViews gbuffer = m_frame != nullptr ? m_frame->gbuffer : GBufferViews{};
  // Texture units are fixed across the pass: G-buffer colours take 0 to 5 and 7, the BRDF table
  // takes the gap at 6, depths take 8 and 9, the material table 10, scattering 11, the LTC data
  // 12, and shadow maps start at 13. A new texture needs a unit outside these.
  shader.setTexture2D("uGBuffer0", gbuffer.color[0], 0, m_linearSampler);
  shader.setTexture2D("uGBuffer1", gbuffer.color[1], 1, m_nearestSampler);
  shader.setTexture2D("uGBuffer2", gbuffer.color[2], 2, m_nearestSampler);
  shader.setTexture2D("uGBuffer3", gbuffer.color[3], 3, m_linearSampler);
  shader.setTexture2D("uGBuffer4", gbuffer.color[4], 4, m_nearestSampler);
  shader.setTexture2D("uGBuffer5", gbuffer.color[5], 5, m_linearSampler);
  shader.setTexture2D("uGBuffer7", gbuffer.color[7], 7, m_linearSampler);
  // Nearest filtering returns depths as they were written; a linear filter would mix both sides of
  // an edge into a depth where no surface lies.
  shader.setTexture2D("uGBufferDepth", gbuffer.depth, 8, m_nearestSampler);
  shader.setTexture2D("uBackfaceDepth", gbuffer.backfaceDepth, 9, m_nearestSampler);
  const bool isTranslucent = m_frame != nullptr && m_frame->scene.isSubsurfaceTranslucencyEnabled();
  shader.setUniform("uEnableSssTranslucency", isTranslucent ? 1 : 0);
  if (m_frame != nullptr) {
    m_frame->scene.setMaterialLookupTableUniform(shader, m_nearestSampler, kMaterialTableUnit);
  }
  shader.setUniform("uDistributionFunction", static_cast<GLint>(specularDistribution()));
  shader.setUniform("uShadowSampleIndex", m_frame != nullptr ? m_frame->sampleIndex : 0);
  shader.setTexture2D("uBrdfTexture", m_frame != nullptr ? m_frame->brdfTable : nullptr, kBrdfTableUnit,
                      m_linearSampler);
}

// The scene argument is not needed, because setCommonUniforms takes the material table and the
// translucency switch from the scene in m_frame.
void DeferredLightPass::setLightingUniforms(ILightScene&, Shader& shader, const quillo::cg::Camera& viewCamera) {
  setCommonUniforms(shader, viewCamera);
}

glm::ivec2 DeferredLightPass::getLightTargetSize() const {
  // The light target matches the G-buffer; outside a frame the frame's viewport stands for it.
  if (m_frame != nullptr && m_frame->gbuffer.depth != nullptr) {
    return {m_frame->gbuffer.depth->getWidth(), m_frame->gbuffer.depth->getHeight()};
  }
  // GL_VIEWPORT fills x, y, width and height, so {0, 0, 1280, 720} gives a size of 1280 x 720 from
  // the last two entries.
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  return {viewport[2], viewport[3]};
}

void DeferredLightPass::renderFullscreenQuad() { FullscreenQuad::instance().render(); }

// For draws that name their lights by buffer index. The clustered draw does not come through here:
// it binds the same two scene buffers directly at bindings 0 and 1.
std::size_t DeferredLightPass::bindLightRecords(ILightScene& scene, std::span<const std::int32_t> bufferIndices) {
  return m_drawRecords.bind(scene.getLightRecordBuffer(), scene.getCascadeRecordBuffer(), bufferIndices);
}

// This getter and the three after it pick between samplers fetched once in initialize. The cache
// keeps ownership, so callers must not delete what they get.
const quillo::gl::SamplerState* DeferredLightPass::getDirectionalShadowSampler(bool isLinear) {
  return isLinear ? m_directionalCompareLinear : m_directionalCompareNearest;
}
const quillo::gl::SamplerState* DeferredLightPass::getDirectionalShadowDepthSampler(bool isLinear) {
  return isLinear ? m_directionalDepthLinear : m_directionalDepthNearest;
}
const quillo::gl::SamplerState* DeferredLightPass::getPointShadowSampler(bool isLinear) {
  return isLinear ? m_pointCompareLinear : m_pointCompareNearest;
}
const quillo::gl::SamplerState* DeferredLightPass::getPointShadowDepthSampler(bool isLinear) {
  return isLinear ? m_pointDepthLinear : m_pointDepthNearest;
}

void DeferredLightPass::render(const DeferredLightFrame& frame) {
  const bool isClustered = frame.clustered != nullptr && frame.clustered->isEnabled();
  // The null tests come first because isEnabled takes the media scene by reference. The result
  // matters to the clustered path alone; renderPerLight takes no volumetrics flag.
  const bool withVolumetrics = frame.volumetrics != nullptr && frame.mediaScene != nullptr &&
                               frame.operation != nullptr && frame.volumetrics->isEnabled(*frame.mediaScene);
  // Set before either path starts, since setCommonUniforms and getLightTargetSize read it, and
  // cleared at the end because the frame belongs to the caller and may be gone after the call.
  m_frame = &frame;
  if (isClustered) {
    renderClustered(frame, withVolumetrics);
  } else {
    renderPerLight(frame);
  }
  m_frame = nullptr;
}

void DeferredLightPass::renderClustered(const DeferredLightFrame& frame, bool withVolumetrics) {
  const quillo::cg::Camera& camera = frame.renderCamera;
  Shader* shader = getClusteredShader(camera, withVolumetrics);
  const std::string name = "Cluster-Light-Pass ... num-lights: " + std::to_string(frame.scene.getBufferedLightCount());
  if (shader == nullptr) {
    // A variant that does not build must not draw; the step still shows in the frame.
    frame.runTimedPass(name, [] {});
    // Leaves before beginLightAccumulation, so the blend state is untouched and there is nothing
    // to end.
    return;
  }
  beginLightAccumulation();
  shader->use();
  setCommonUniforms(*shader, camera);
  const IClusteredLightsProvider& clusters = *frame.clustered;
  shader->setUniform("uModelMatrix", glm::mat4(1.0f));
  shader->setUniform("uNearPlane", camera.getNear());
  shader->setUniform("uFarPlane", camera.getFar());
  shader->setUniform("uLightClusterSize", glm::vec3(static_cast<float>(clusters.getClusterSize(0)),
                                                    static_cast<float>(clusters.getClusterSize(1)),
                                                    static_cast<float>(clusters.getClusterSize(2))));
  shader->setUniform("uViewMatrix", camera.getViewMatrix());
  shader->setUniform("uSceneViewMatrix", camera.getViewMatrix());
  shader->setUniform("uMaxLightsPerCluster", static_cast<GLuint>(clusters.getMaxLightsPerCluster()));
  // The orthographic variants are built with ORTHOGRAPHIC_PROJECTION and get no depth distribution
  // factor.
  if (camera.getProjectionType() == quillo::cg::ProjectionType::Perspective) {
    shader->setUniform("uLightsDepthDistributionFactor", clusters.getDepthDistributionFactor());
  }
  AreaLight::bindLtcData(*shader, kLtcUnit);
  // Storage bindings 0 to 3 hold light records, cascade records, the visible lights and the
  // cluster flags. Extinction data follows at kExtinctionBinding, which is 4, so a further buffer
  // here would collide with it.
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, frame.scene.getLightRecordBuffer());
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, frame.scene.getCascadeRecordBuffer());
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, clusters.getVisibleLightsBuffer());
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, clusters.getClusterFlagsBuffer());
  int unit = kFirstShadowUnit;
  if (const ShadowMemoryManager* pool = ShadowMemoryManager::instance(); pool != nullptr) {
    pool->bindShadowSamplers(*shader, unit, true);
  } else {
    // Without shadow memory the shadow samplers would stay on unit 0 beside the G-buffer's 2D
    // sampler, and a draw with two sampler types on one unit fails; park them on the pool's units.
    for (int slot = 0; slot < 7; ++slot) {
      // Each slot takes two units in a row: slot 0 gets 13 and 14, slot 6 gets 25 and 26, and unit
      // ends at 27.
      shader->setUniform("uShadowMap[" + std::to_string(slot) + "]", unit++);
      shader->setUniform("uShadowMapDepth[" + std::to_string(slot) + "]", unit++);
    }
  }
  IVolumetricLightingProvider* media = withVolumetrics ? frame.volumetrics : nullptr;
  if (media != nullptr) {
    static const auto defaultHardware = std::make_shared<HardwareCapabilities>();
    // Has to run before getPassCount is read below. It is given unit after the shadow samplers
    // have been dealt with, so the order of these two blocks matters.
    m_extinctionPasses->prepare(frame.scene.getBufferedLights(), unit,
                                *SettingsRegistry::instance().get<HardwareCapabilities>(defaultHardware));
    shader->setUniform("uVolumetricsClusterSize",
                       glm::vec3(static_cast<float>(media->getClusterSize(0)), static_cast<float>(media->getClusterSize(1)),
                                 static_cast<float>(media->getClusterSize(2))));
    shader->setUniform("uVolumetricsRange", media->getVolumetricFarPlane(camera));
    shader->setUniform("uVolumetricsDepthDistributionFactor", media->getDepthDistributionFactor());
    shader->setUniform("uClipRect", media->getFroxelProjectionParams(*frame.operation, *frame.mediaScene, camera));
    shader->setTexture3D("uScatteringTexture", media->getScatteringTexture(), kScatteringUnit, m_linearSampler);
  }
  frame.runTimedPass(name, [&] {
    // The quad is drawn at least once: without media the count is max(0, 1) = 1, and a helper
    // count of 3 gives 3 draws. With media and a helper count of 0, setShaderParameters is still
    // called for pass 0. The outputs of several passes meet through the accumulation blending.
    const auto passes = static_cast<std::uint32_t>(
        std::max<std::size_t>(media != nullptr ? m_extinctionPasses->getPassCount() : 0, 1));
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
      if (media != nullptr) {
        m_extinctionPasses->setShaderParameters(pass, *shader, kExtinctionBinding, m_linearSampler);
      }
      FullscreenQuad::instance().render();
    }
  });
  // The callback above captures locals by reference and needs the blending still on, so the runner
  // has to finish it before returning.
  endLightAccumulation();
  LightModel::resetShadowUnits();
}

void DeferredLightPass::renderPerLight(const DeferredLightFrame& frame) {
  // Passing *this gives the light models access to this pass as their IDirectLightPass.
  const LightingArguments arguments{*this, frame.scene, frame.renderCamera, frame.shaders, frame.shaderOverride};
  // A copy: a light model's draw must not see the scene's list change under it.
  const std::vector<SceneLight> lights = frame.scene.getSceneLights();
  for (const LightDraw& draw : groupLightDraws(arguments, lights)) {
    std::string names;
    for (const std::string& name : draw.names) {
      // Names are joined in draw order, so lights A and B of model M are titled "Light-Pass: A + B
      // [M]".
      names += (names.empty() ? "" : " + ") + name;
    }
    frame.runTimedPass("Light-Pass: " + names + " [" + draw.model->getName() + "]", [&] {
      // A draw is never empty, as it is opened for its first light. Two or more components occur
      // only where the model returned equal keys, so renderLightingTogether is not reached for a
      // light without a key.
      if (draw.components.size() == 1) {
        draw.model->renderLighting(arguments, *draw.components.front());
      } else {
        draw.model->renderLightingTogether(arguments, draw.components);
      }
    });
  }
  // Comes after the scene's lights and bypasses groupLightDraws, so isLit is not applied. The
  // timed step is issued even if the default light has no model; it then draws nothing.
  if (frame.scene.needsDefaultLight()) {
    frame.runTimedPass("Light-Pass: Default Light", [&] {
      if (m_defaultLight && m_defaultLight->getLightModel() != nullptr) {
        m_defaultLight->getLightModel()->renderLighting(arguments, *m_defaultLight);
      }
    });
  }
}

void DeferredLightPass::updateDefaultLight(IDeferredLightScene& scene, const quillo::cg::Camera& camera,
                                           bool isDetached) {
  // While detached, the light keeps the transform from the last call that got past this test.
  if (!m_defaultLight || !scene.needsDefaultLight() || isDetached) {
    return;
  }
  // The light moves before its model is asked for the shadow camera, so that the model sees this
  // frame's transform and not the previous one.
  m_defaultLight->setTransform(camera.getTransform());
  if (LightModel* model = m_defaultLight->getLightModel(); model != nullptr) {
    model->updateShadowCamera(*m_defaultLight, scene, camera);
  }
}

}  // namespace pryden
