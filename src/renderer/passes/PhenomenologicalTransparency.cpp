/*
 * Draws a scene's transparent objects without sorting them, blending each surface into a set of
 * float attachments, and then resolves those attachments together with the opaque image into one
 * result target. initialize comes first: it loads the shaders, keeps the sampler cache and fills
 * the format list that initializeTransparentGBuffer passes to the caller's framebuffer. For each
 * sample, renderTransparentGBufferStep may run the two depth passes, then calls render, which sets
 * the per-attachment blending and hands the objects to renderDeferred, and at the end releases the
 * G-buffer inputs. resolveScene then copies the opaque image into a mipmapped background and runs
 * the blending shader over the filled attachments. The code issues OpenGL calls directly, so a
 * context must be current throughout.
 */
#include "renderer/passes/PhenomenologicalTransparency.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/PixelsPerDeviation.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/common/SpecularDistribution.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/IClusteredLightsProvider.h"
#include "renderer/passes/ITransparencyVolumetrics.h"
#include "renderer/passes/TransparencyVariants.h"
#include "renderer/passes/detail/PostPassSupport.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IFramebufferObject.h"
#include "renderer/targets/IRenderResourceView.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "renderer/targets/ShadowMemoryManager.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

using quillo::gl::Shader;

constexpr const char* kTag = "Transparency";
constexpr const char* kShaderName = "Phenomenological OIT";
constexpr const char* kVertex = "data/PolygonObject/gbuffer.vs";
constexpr const char* kControl = "data/PolygonObject/gbuffer.cs";
constexpr const char* kEvaluation = "data/PolygonObject/gbuffer.es";
constexpr const char* kMaskedFragment = "data/PolygonObject/maskedGbuffer.fs";
constexpr const char* kAccumulationFragment = "data/Transparency/phenomenomical.fs";
// Storage bindings 0, 1 and 2 are taken by the light records, the cascade records and the visible
// lights, so the extinction storage takes the next one.
constexpr GLint kExtinctionStorageBinding = 3;

// One row per colour attachment, so format, clear value and blend factors stay in step. Additive
// rows clear to 0. The two product rows clear their colour to 1, because a product that starts at
// 0 would stay 0. In attachment 2 each surface multiplies the stored colour by one minus its own:
// values 0.5 and 0.2 leave 1 * 0.5 * 0.8 = 0.4 in either order. Attachment 5 multiplies by the
// value itself, so 0.5 and 0.8 also leave 0.4.
struct AttachmentBlend {
  GLenum internalFormat;
  GLenum pixelFormat;
  std::array<float, 4> clear;
  // Colour source and destination; alpha source and destination (the same pair where one form).
  GLenum colorSource, colorDestination, alphaSource, alphaDestination;
};

// The attachment table: format, clear value and blend factors per attachment, in attachment order.
constexpr std::array<AttachmentBlend, PhenomenologicalTransparency::kAttachmentCount> kAttachments{{
    {GL_RGBA16F, GL_RGBA, {0, 0, 0, 0}, GL_ONE, GL_ONE, GL_ONE, GL_ONE},
    {GL_RGBA16F, GL_RGBA, {0, 0, 0, 0}, GL_ONE, GL_ONE, GL_ONE, GL_ONE},
    {GL_RGBA16F, GL_RGBA, {1, 1, 1, 0}, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE},
    {GL_RGB16F, GL_RGB, {0, 0, 0, 0}, GL_ONE, GL_ONE, GL_ONE, GL_ONE},
    {GL_RGBA16F, GL_RGBA, {0, 0, 0, 0}, GL_ONE, GL_ONE, GL_ONE, GL_ONE},
    {GL_RGBA16F, GL_RGBA, {1, 1, 1, 1}, GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_SRC_COLOR},
    {GL_RGBA16F, GL_RGBA, {0, 0, 0, 0}, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
}};

// Used for the background target alone: the resolve samples it at several levels, so its storage
// needs a mip chain that the other targets do without.
quillo::gl::TextureFormat mipmappedColorFormat() {
  quillo::gl::TextureFormat format = defaultColorFormat();
  format.generateMipmaps = true;
  return format;
}

// The levels the texture really has (its storage), 0 for none.
GLint storedLevels(const quillo::gl::Texture* texture) {
  // A missing texture counts as 0 levels, which lets callers pass an optional texture straight
  // through without a check of their own.
  if (texture == nullptr || texture->getTextureId() == 0) {
    return 0;
  }
  // The query gives 0 for a texture whose storage was not allocated as immutable; such a texture
  // is counted as having one level. A 1024 x 1024 texture with a full immutable chain gives 11.
  GLint levels = 0;
  glGetTextureParameteriv(texture->getTextureId(), GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
  return levels > 0 ? levels : 1;
}

bool isOrthographic(const quillo::cg::Camera& camera) {
  return camera.getProjectionType() == quillo::cg::ProjectionType::Orthographic;
}

// Falls back to the default material both when the id is not in the scene's table and when its
// entry is empty, so callers need no null check. The result is a reference into the scene's table
// or to the shared default; it must not be kept past a change to that table.
const Material& materialOf(const PrydenScene& scene, const PolygonObject& object) {
  const auto found = scene.getMaterials().find(object.getMaterialId());
  if (found == scene.getMaterials().end() || !found->second) {
    return *DefaultMaterials::defaultMaterial();
  }
  return *found->second;
}

// Both forms share the vertex and fragment files. The tessellated one adds the control and
// evaluation stages, while the plain one defines DISABLE_TESSELLATION so that the same sources
// build without them.
std::unique_ptr<Shader> createPolygonShader(const char* fragment, bool tessellated) {
  if (tessellated) {
    return Shader::create(kShaderName, quillo::gl::ShaderFiles{kVertex, fragment, "", kControl, kEvaluation, ""}, {},
                          {});
  }
  return Shader::createFromFiles(kShaderName, kVertex, fragment, {{"DISABLE_TESSELLATION", "1"}}, {});
}

// A null shader is treated like a failed build: it is logged and reported as false, so a broken
// shader file does not stop the set-up of the others.
bool buildShader(Shader* shader) {
  if (shader == nullptr || !rebuildShader(shader)) {
    LOG(WARNING) << "[" << kTag << "] shader \"" << (shader != nullptr ? shader->getName() : std::string("null"))
                 << "\" did not build";
    return false;
  }
  return true;
}

}  // namespace

PhenomenologicalTransparency::PhenomenologicalTransparency(IRenderResultProducer& gbuffer)
    : PhenomenologicalTransparency(gbuffer, detail::processPool("PhenomenologicalTransparency")) {}

// The registration asks for G-buffer attachments 2 and 4 in that order, so getTexture(0) on the
// input is attachment 2 and getTexture(1) is attachment 4. Code that reads the input depends on
// this order; changing the list means changing bindCommonInputs and attachOpaqueDepth too.
PhenomenologicalTransparency::PhenomenologicalTransparency(IRenderResultProducer& gbuffer, RenderBufferPool& pool)
    : m_backfaceDepth("OIT-BackfaceDepth", pool),
      m_frontfaceDepth("OIT-FrontfaceDepth", pool),
      m_background("Background Mip Composition Buffer", pool),
      m_result("Transparency-Result", pool) {
  (void)gbuffer.registerColorConsumer(*this, m_gbufferInput, {2, 4}, true);
}

// The members go in reverse order: shaders, then the four targets, the G-buffer registration last.
PhenomenologicalTransparency::~PhenomenologicalTransparency() {
  // The featured shaders were given plain pointers to the base shaders, which this object owns.
  // Detaching them first means they hold no pointer to a base shader once the members are
  // destroyed.
  m_plainFeatured.setBaseShader(nullptr);
  m_tessFeatured.setBaseShader(nullptr);
}

// Failures to set up a target are logged and the set-up goes on, so the method has no result to
// check. The sampler cache is kept by address and is used on every later draw, so it must outlive
// this pass.
void PhenomenologicalTransparency::initialize(int width, int height, SamplerCache& samplers) {
  loadShaders();
  for (BufferedRenderTarget* target : {&m_backfaceDepth, &m_frontfaceDepth}) {
    // The depth buffer is attached only after the colour buffer succeeded; either failure leads to
    // the same warning.
    if (!target->initializeSingleColorBuffer(width, height, defaultColorFormat()) ||
        !target->attachDepthBuffer(defaultDepthFormat())) {
      LOG(WARNING) << "[" << kTag << "] cannot set up \"" << target->getName() << "\" of " << width << " x " << height;
    }
  }
  if (!m_background.initializeSingleColorBuffer(width, height, mipmappedColorFormat())) {
    LOG(WARNING) << "[" << kTag << "] cannot set up \"" << m_background.getName() << "\"";
  }
  // Each format starts from the default colour format and takes only the two format enums from the
  // table. The copy is kept in a member, not read from the constant table later, because
  // initializeTransparentGBuffer may have to change one entry.
  for (int i = 0; i < kAttachmentCount; ++i) {
    quillo::gl::TextureFormat format = defaultColorFormat();
    format.internalFormat = kAttachments[static_cast<std::size_t>(i)].internalFormat;
    format.pixelFormat = kAttachments[static_cast<std::size_t>(i)].pixelFormat;
    m_formats[static_cast<std::size_t>(i)] = format;
  }
  m_samplerCache = &samplers;
  m_linearSampler = samplers.getSampler(samplers::clampToEdgeLinearSampler());
  m_nearestSampler = samplers.getSampler(samplers::clampToEdgeNearestPointSampler());
  m_environmentSampler = samplers.getSampler(samplers::prefEnvironmentSampler());
  m_brdfSampler = samplers.getSampler(samplers::brdfLutSampler());
  m_mipSampler = samplers.getSampler(samplers::mirrorRepeatTrilinearSampler());
  if (!m_result.initializeSingleColorBuffer(width, height, defaultColorFormat())) {
    LOG(WARNING) << "[" << kTag << "] cannot set up \"" << m_result.getName() << "\"";
  }
}

// Needs the formats that initialize fills in. A first refusal is retried once with a wider format
// for attachment 3, and the second attempt's outcome is returned as it is.
bool PhenomenologicalTransparency::initializeTransparentGBuffer(int width, int height,
                                                                IFramebufferObject& framebuffer) {
  const std::vector<quillo::gl::TextureFormat> formats(m_formats.begin(), m_formats.end());
  if (framebuffer.initializeColorBuffer(width, height, formats)) {
    return true;
  }
  // RGB16F need not be colour-renderable; the refraction layer then takes RGBA16F (its alpha
  // unused) rather than leaving the whole G-buffer incomplete.
  if (m_formats[3].internalFormat != GL_RGB16F) {
    return false;
  }
  LOG(WARNING) << "[" << kTag << "] the transparent G-buffer refused RGB16F for attachment 3; using RGBA16F";
  // The change stays in the member, so later calls, for example after a size change, ask for
  // RGBA16F at once. If that is refused as well, the check above ends the call with false instead
  // of retrying the same formats.
  m_formats[3].internalFormat = GL_RGBA16F;
  m_formats[3].pixelFormat = GL_RGBA;
  return framebuffer.initializeColorBuffer(width, height,
                                           std::vector<quillo::gl::TextureFormat>(m_formats.begin(), m_formats.end()));
}

// The depth offered here is written by renderDepthPrepass, which renderTransparentGBufferStep runs
// only for the first sample while motion blur is active. At other times a consumer finds whatever
// the target held before.
void PhenomenologicalTransparency::addFrontfaceDepthConsumer(const IRenderBufferConsumer& consumer,
                                                             DepthConsumerHandle& handle) {
  (void)m_frontfaceDepth.registerDepthConsumer(consumer, handle, false);
}

void PhenomenologicalTransparency::loadShaders() {
  m_blendingShader = Shader::createFromFiles("POIT Blending", "data/fullscreen.vs", "data/Transparency/poitBlending.fs",
                                             {}, {});
  (void)buildShader(m_blendingShader.get());
  m_maskedShader = createPolygonShader(kMaskedFragment, false);
  m_maskedTessShader = createPolygonShader(kMaskedFragment, true);
  (void)buildShader(m_maskedShader.get());
  (void)buildShader(m_maskedTessShader.get());
  // The featured shaders build their variants from the base shaders' files and definitions; the
  // base programs themselves only need loading.
  m_plainFeatured.setBaseShader(nullptr);
  // Both featured shaders must let go of their base before the assignments below replace the owned
  // base shaders, since each assignment destroys the previous one. On the very first load there is
  // nothing to detach and the calls change nothing that matters.
  m_tessFeatured.setBaseShader(nullptr);
  m_plainShader = createPolygonShader(kAccumulationFragment, false);
  m_tessShader = createPolygonShader(kAccumulationFragment, true);
  // A base shader that fails to build is only logged. It is still set as a base below, and
  // renderDeferred checks each selected shader before using it.
  for (Shader* base : {m_plainShader.get(), m_tessShader.get()}) {
    if (!Shader::loadAndCompile(base, false)) {
      LOG(WARNING) << "[" << kTag << "] base shader \"" << base->getName() << "\" did not build";
    }
  }
  m_plainFeatured.setBaseShader(m_plainShader.get());
  m_tessFeatured.setBaseShader(m_tessShader.get());
  // The plain and the tessellated form receive the same variant names and definitions, so one name
  // can be looked up in both and gives a matching pair.
  for (quillo::gl::FeaturedShader* featured : {&m_plainFeatured, &m_tessFeatured}) {
    for (const auto& variant : transparencyVariants()) {
      quillo::gl::MacroDefinitions definitions(variant.definitions.begin(), variant.definitions.end());
      featured->setFeature(variant.name, definitions);
    }
  }
}

bool PhenomenologicalTransparency::reloadShaders() {
  bool allValid = true;
  for (Shader* shader : {m_blendingShader.get(), m_maskedShader.get(), m_maskedTessShader.get(), m_plainShader.get(),
                         m_tessShader.get()}) {
    // The build stands on the left of the && on purpose: with the operands swapped, the first
    // failure would keep the remaining shaders from being rebuilt.
    allValid = buildShader(shader) && allValid;
  }
  // The variants were made from the previous sources of the base shaders, so they are dropped
  // here; otherwise drawing would go on with the old code after a reload.
  m_plainFeatured.clearVariants();
  m_tessFeatured.clearVariants();
  return allValid;
}

// Targets that already have the wanted size are left alone, which makes a call with an unchanged
// size cheap. The first failure ends the loop: targets before it have the new size and those after
// it keep the old one, and a repeated call skips those already done. The transparent G-buffer
// belongs to the caller and is not resized here.
bool PhenomenologicalTransparency::resize(int width, int height) {
  for (BufferedRenderTarget* target : {&m_backfaceDepth, &m_frontfaceDepth, &m_result, &m_background}) {
    if (target->getWidth() == width && target->getHeight() == height) {
      continue;
    }
    if (!target->resize(width, height, target->getDepth())) {
      LOG(WARNING) << "[" << kTag << "] cannot resize \"" << target->getName() << "\" to " << width << " x " << height;
      return false;
    }
  }
  return true;
}

void PhenomenologicalTransparency::releaseInputs() { m_gbufferInput.releaseTextures(); }

RenderState::Blend PhenomenologicalTransparency::getAttachmentBlend(GLuint drawBuffer) {
  // The index is not checked, so drawBuffer must be below kAttachmentCount. Both equations are
  // plain addition; the differences between attachments come from the factors alone.
  const AttachmentBlend& blend = kAttachments[drawBuffer];
  return {true, blend.colorSource, blend.colorDestination, blend.alphaSource, blend.alphaDestination, GL_FUNC_ADD,
          GL_FUNC_ADD};
}

void PhenomenologicalTransparency::setAttachmentBlendState(GLuint drawBuffer) {
  // Starts from the state in force and replaces a single entry, so the blending of the other draw
  // buffers and all remaining state carry over.
  RenderState state = currentRenderState();
  state.blend[drawBuffer] = getAttachmentBlend(drawBuffer);
  useRenderState(state);
}

std::array<float, 4> PhenomenologicalTransparency::getAttachmentClearValue(int attachment) {
  return kAttachments[static_cast<std::size_t>(attachment)].clear;
}

// Returns false without drawing when the scene has no transparent material, so the caller can tell
// that the attachments were neither cleared nor filled and that there is nothing to resolve.
// Otherwise it returns true, even if single objects were skipped for want of a valid shader.
bool PhenomenologicalTransparency::renderTransparentGBufferStep(
    PrydenScene& scene, const quillo::cg::Camera& camera, quillo::gl::Framebuffer& transparentGBuffer,
    const LightingInputs& inputs, const std::function<void(const std::function<void()>&)>& withDepthConvention,
    bool isFirstSample, const TimedStepRunner& subStep) {
  if (!scene.hasTransparentMaterials()) {
    return false;
  }
  // With several samples per frame the depth pass runs once and the accumulation runs for each: 8
  // samples with motion blur give one prepass and 8 accumulations.
  if (isFirstSample && scene.isMotionBlurActive()) {
    const auto prepass = [&] { renderDepthPrepass(scene, camera); };
    runTimedStep(subStep, "transparency-depth-prepass", [&] {
      if (withDepthConvention) {
        withDepthConvention(prepass);
      } else {
        // An empty function object throws when called, so a caller that passes no depth convention
        // gets the step run directly.
        prepass();
      }
    });
  }
  const auto accumulate = [&] { render(scene, camera, transparentGBuffer, inputs); };
  // The depth test compares with the opaque depth, so the accumulation draws in its convention.
  runTimedStep(subStep, "transparency-accumulation", [&] {
    if (withDepthConvention && inputs.opaqueDepth != nullptr) {
      withDepthConvention(accumulate);
    } else {
      accumulate();
    }
  });
  // Only after the accumulation: both the depth attachment check and the shader bindings read
  // these textures. A caller that uses render directly has to release them itself.
  releaseInputs();
  return true;
}

// The face named here is the one culled, not the one drawn: culling GL_FRONT leaves the back faces
// for the first target, and culling GL_BACK leaves the front faces for the second.
void PhenomenologicalTransparency::renderDepthPrepass(PrydenScene& scene, const quillo::cg::Camera& camera) {
  renderDepthPass(scene, camera, m_backfaceDepth, GL_FRONT, "Transparency Backface Depth");
  renderDepthPass(scene, camera, m_frontfaceDepth, GL_BACK, "Transparency Frontface Depth");
}

void PhenomenologicalTransparency::renderDepthPass(PrydenScene& scene, const quillo::cg::Camera& camera,
                                                   BufferedRenderTarget& target, GLenum culledFace,
                                                   const char* groupName) {
  quillo::gl::DebugGroup group(groupName);
  target.bind();
  RenderStateScope states;
  states.use(states.base().drawingDepth(target.getWidth(), target.getHeight(), culledFace));
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Taken once per pass and captured by the callback, so the objects of one pass share a colour
  // while the next pass gets the next one in the sequence.
  const glm::vec3 colour = DebugColorSequence::instance().next();
  const ShaderVariantPair pair{m_maskedShader.get(), m_maskedTessShader.get()};
  // The scene chooses between the plain and the tessellated shader of the pair and calls back with
  // its choice; the callback therefore sets the camera uniforms on the shader it is given instead
  // of on a fixed one.
  scene.renderTransparentObjects(
      pair,
      [&](Shader& shader, std::int32_t&) {
        shader.setUniform("uViewMatrix", camera.getViewMatrix());
        shader.setUniform("uProjectionMatrix", camera.getProjectionMatrix());
        shader.setUniform("uRenderProjectionMatrix", camera.getRenderProjectionMatrix());
        shader.setUniform("uEyePositionWorld", camera.getPosition());
        shader.setUniform("uColor", colour);
      },
      {}, nullptr, m_samplerCache);
  target.unbind();
}

ShaderVariantPair PhenomenologicalTransparency::selectVariantShaders(const quillo::cg::Camera& camera,
                                                                     bool hasVolumetrics, bool isExtinctionOnly,
                                                                     std::uint32_t shadingPaths) {
  return variantShaders(selectTransparencyVariant(isOrthographic(camera), hasVolumetrics, isExtinctionOnly),
                        shadingPaths);
}

// Looks up one variant in both shader forms. A name that is missing from the variant table is
// passed on unchanged, without light path exclusions. A name in the table gets a feature name that
// also depends on the shading paths, so that programs built for different sets of paths are kept
// apart.
ShaderVariantPair PhenomenologicalTransparency::variantShaders(const std::string& variant,
                                                               std::uint32_t shadingPaths) {
  const auto& table = transparencyVariants();
  const auto row = std::find_if(table.begin(), table.end(), [&](const auto& r) { return variant == r.name; });
  if (row == table.end()) {
    return ShaderVariantPair{m_plainFeatured.getShader(variant), m_tessFeatured.getShader(variant)};
  }
  const std::string feature = transparencyFeatureName(variant, shadingPaths);
  // The row's own definitions come first and the exclusions for the given shading paths are added
  // to them. This is handed over as a function, so the set is put together only if the featured
  // shader asks for it.
  const auto definitions = [&] {
    quillo::gl::MacroDefinitions all(row->definitions.begin(), row->definitions.end());
    for (const auto& exclusion : lightPathExclusions(shadingPaths)) {
      all.insert(exclusion);
    }
    return all;
  };
  return ShaderVariantPair{m_plainFeatured.getShader(feature, definitions), m_tessFeatured.getShader(feature, definitions)};
}

// Fills the attachments for one sample. The state scope, the optional depth attachment and the
// framebuffer binding all belong to this call, and the depth texture is detached again before it
// ends.
void PhenomenologicalTransparency::render(PrydenScene& scene, const quillo::cg::Camera& camera,
                                          quillo::gl::Framebuffer& transparentGBuffer, const LightingInputs& inputs) {
  quillo::gl::DebugGroup group("Deferred Transparency Pass");
  transparentGBuffer.bind();
  // Every attachment blends its own way, both sides of every surface are shaded, and the depth
  // test (without writes) compares with the opaque depth where it could be attached.
  RenderStateScope states;
  RenderState accumulation = states.base();
  for (GLuint i = 0; i < static_cast<GLuint>(kAttachmentCount); ++i) {
    accumulation.blend[i] = getAttachmentBlend(i);
  }
  accumulation.isDepthWrite = false;
  accumulation.isCullFace = false;
  // Attached before the state is applied, because the outcome decides whether the depth test is
  // switched on. Without an attachment the base state's setting stays.
  const bool depthTested = attachOpaqueDepth(transparentGBuffer, inputs.opaqueDepth, camera);
  if (depthTested) {
    // With reversed depth, nearer surfaces hold larger values, so 0.8 passes against an opaque 0.5
    // under GL_GEQUAL. With the usual order 0.3 passes against 0.5 under GL_LEQUAL. Depth writes
    // stay off, so one transparent surface does not hide another.
    accumulation.isDepthTest = true;
    // Equal depths pass: a transparent surface lying on the opaque one stays visible.
    accumulation.depthFunction = camera.isReverseDepth() ? GL_GEQUAL : GL_LEQUAL;
  }
  states.use(accumulation);
  // Cleared one by one because glClear would give every attachment the same colour, while the
  // product attachments must start at 1 and the sums at 0.
  for (GLuint i = 0; i < static_cast<GLuint>(kAttachmentCount); ++i) {
    glClearBufferfv(GL_COLOR, static_cast<GLint>(i), kAttachments[i].clear.data());
  }

  const bool isClustered = inputs.clusteredLights != nullptr && inputs.clusteredLights->isEnabled();
  const std::uint32_t shadingPaths = scene.getLightBuffer().getShadingPaths();
  // Volumetrics need three things: an object passed in, that object being enabled for this scene,
  // and clustered lights. The last is enforced in the branch below.
  bool hasVolumetrics = inputs.volumetrics != nullptr && inputs.volumetrics->isEnabled(scene);
  ShaderVariantPair shaders;
  LightCallback setLights;
  if (isClustered) {
    m_lastVariantName = selectTransparencyVariant(isOrthographic(camera), hasVolumetrics, false);
    shaders = variantShaders(m_lastVariantName, shadingPaths);
    // The callback captures local variables by reference and is called once per drawn object. That
    // is sound only while render is still running, so it must not be stored beyond this call.
    setLights = [&](Shader& shader) {
      setClusterUniforms(shader, scene, camera, inputs, hasVolumetrics);
      shader.setShaderStorageBuffer(scene.getLightRecordBuffer(), 0);
      shader.setShaderStorageBuffer(scene.getCascadeRecordBuffer(), 1);
      shader.setShaderStorageBuffer(inputs.clusteredLights->getVisibleLightsBuffer(), 2);
    };
  } else {
    m_lastVariantName = "No Clustering";
    shaders = variantShaders(m_lastVariantName, shadingPaths);
    // Must stay: renderDeferred reads the clustered lights without a null check whenever
    // volumetrics are on. Forcing the flag off here guarantees that volumetrics imply a valid
    // clustered lights pointer.
    hasVolumetrics = false;
    setLights = [&](Shader& shader) {
      shader.setUniform("uLightCount", static_cast<GLint>(scene.getLightBuffer().getLights().size()));
      shader.setShaderStorageBuffer(scene.getLightRecordBuffer(), 0);
      shader.setShaderStorageBuffer(scene.getCascadeRecordBuffer(), 1);
    };
  }
  renderDeferred(scene, camera, shaders, setLights, hasVolumetrics, inputs, states, accumulation);
  // Blending off for whatever draws next (run on its own, the pass leaves this block behind).
  RenderState finished = accumulation;
  for (GLuint i = 0; i < static_cast<GLuint>(kAttachmentCount); ++i) {
    finished.blend[i].isEnabled = false;
  }
  // Depth test, depth function and culling return to the base values, while depth writes stay off
  // as they were during the accumulation.
  finished.isDepthTest = states.base().isDepthTest;
  finished.depthFunction = states.base().depthFunction;
  finished.isCullFace = states.base().isCullFace;
  states.use(finished);
  // The opaque depth texture is only borrowed. Leaving it attached would tie the transparent
  // G-buffer to a texture of another owner after this call.
  if (depthTested) {
    glNamedFramebufferTexture(transparentGBuffer.getId(), GL_DEPTH_ATTACHMENT, 0, 0);
  }
  transparentGBuffer.unbind();
}

// Returns true only when the depth texture is attached and the framebuffer is complete with it;
// render detaches it in that case. On false nothing is left attached, and drawing goes on without
// this depth.
bool PhenomenologicalTransparency::attachOpaqueDepth(quillo::gl::Framebuffer& transparentGBuffer,
                                                     const quillo::gl::Texture* depth,
                                                     const quillo::cg::Camera& camera) {
  // The second G-buffer input serves only as the size to compare with. Both dimensions must match:
  // a 960 x 540 depth against a 1920 x 1080 input is turned down before anything is attached.
  const quillo::gl::Texture* positions = m_gbufferInput.getTexture(1);
  if (depth == nullptr || depth->getTextureId() == 0 || positions == nullptr ||
      depth->getWidth() != positions->getWidth() || depth->getHeight() != positions->getHeight()) {
    return false;
  }
  const GLuint framebuffer = transparentGBuffer.getId();
  glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, depth->getTextureId(), 0);
  if (glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Undone at once, since an incomplete framebuffer would make every following draw fail. The
    // warning is given once per object lifetime, as this path may be taken each frame.
    glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, 0, 0);
    if (!m_warnedDepthRefused) {
      m_warnedDepthRefused = true;
      LOG(WARNING) << "[" << kTag << "] the transparent G-buffer refused the opaque depth; the shader tests alone";
    }
    return false;
  }
  return true;
}

// Expects a valid clustered lights pointer, and a valid volumetrics pointer too when
// hasVolumetrics is set; neither is checked here.
void PhenomenologicalTransparency::setClusterUniforms(Shader& shader, const PrydenScene& scene,
                                                      const quillo::cg::Camera& camera, const LightingInputs& inputs,
                                                      bool hasVolumetrics) const {
  const IClusteredLightsProvider& clusters = *inputs.clusteredLights;
  shader.setUniform("uLightClusterSize", glm::vec3(static_cast<float>(clusters.getClusterSize(0)),
                                                   static_cast<float>(clusters.getClusterSize(1)),
                                                   static_cast<float>(clusters.getClusterSize(2))));
  shader.setUniform("uMaxLightsPerCluster", static_cast<GLuint>(clusters.getMaxLightsPerCluster()));
  // The orthographic variant is chosen separately by the callers, and this factor is set for the
  // other projection types alone.
  if (!isOrthographic(camera)) {
    shader.setUniform("uLightsDepthDistributionFactor", clusters.getDepthDistributionFactor());
  }
  if (hasVolumetrics) {
    const ITransparencyVolumetrics& volumetrics = *inputs.volumetrics;
    shader.setUniform("uVolumetricsClusterSize", glm::vec3(static_cast<float>(volumetrics.getClusterSize(0)),
                                                           static_cast<float>(volumetrics.getClusterSize(1)),
                                                           static_cast<float>(volumetrics.getClusterSize(2))));
    shader.setUniform("uVolumetricsRange", volumetrics.getVolumetricFarPlane(camera));
    shader.setUniform("uVolumetricsDepthDistributionFactor", volumetrics.getDepthDistributionFactor());
    shader.setUniform("uClipRect", volumetrics.getFroxelProjectionParams(scene, camera));
  }
}

// The unit counter is passed by reference and moves on with each texture, so callers continue from
// it without giving two samplers of different kinds the same unit. Adding a texture here needs its
// own increment.
void PhenomenologicalTransparency::bindCommonInputs(Shader& shader, const PrydenScene& scene,
                                                    const quillo::cg::Camera& camera, const LightingInputs& inputs,
                                                    std::int32_t& unit) {
  shader.setTexture2D("uBrdfTexture", inputs.brdfLut, unit++, m_brdfSampler);
  setViewUniforms(shader, scene, camera, unit);
  shader.setUniform("uShadowSampleIndex", inputs.sampleIndex);
  if (inputs.shadowMemory != nullptr) {
    inputs.shadowMemory->bindShadowSamplers(shader, unit, true);
  } else {
    // Left at their default unit the array samplers would share unit 0 with a 2D sampler, which
    // fails the draw; each gets an empty unit of its own.
    for (int i = 0; i < ShadowMemoryManager::kSlotCount; ++i) {
      // Each slot uses two units, one for the map and one for its depth, so this path moves the
      // counter on by twice the slot count.
      const std::string element = "[" + std::to_string(i) + "]";
      shader.setTexture("uShadowMap" + element, 0, GL_TEXTURE_2D_ARRAY, unit++, nullptr);
      shader.setTexture("uShadowMapDepth" + element, 0, GL_TEXTURE_2D_ARRAY, unit++, nullptr);
    }
  }
  if (AreaLight::getLtcTexture() != nullptr) {
    AreaLight::bindLtcData(shader, unit++);
  } else {
    shader.setTexture("uLTC_Data", 0, GL_TEXTURE_2D_ARRAY, unit++, nullptr);
  }
  // Input 0 is G-buffer attachment 2 and input 1 is attachment 4, following the order given at
  // registration. Nearest sampling keeps the stored values from being mixed across neighbouring
  // pixels.
  shader.setTexture2D("uGBuffer2", m_gbufferInput.getTexture(0), unit++, m_nearestSampler);
  shader.setTexture2D("uGBuffer4", m_gbufferInput.getTexture(1), unit++, m_nearestSampler);
}

// Goes through the enabled objects with a transparent material and draws each with the main
// shader. With two or more extinction passes, the same object is then drawn again for the passes
// after the first, before the next object begins. On entry and after each object the accumulation
// state is in force.
void PhenomenologicalTransparency::renderDeferred(PrydenScene& scene, const quillo::cg::Camera& camera,
                                                  const ShaderVariantPair& shaders, const LightCallback& setLights,
                                                  bool hasVolumetrics, const LightingInputs& inputs,
                                                  RenderStateScope& states, const RenderState& accumulation) {
  // Counts the extra extinction draws of this call only, so the value afterwards describes the
  // latest accumulation.
  m_extinctionDrawCount = 0;
  const shared::RenderSettings* settings = scene.getRenderSettings();
  const DisplacementSettings displacement = DisplacementSettings::fromRenderSettings(settings);
  // The extra extinction passes' variants depend on the camera and the scene's lights alone: chosen
  // once, when the first object needs them.
  std::optional<ShaderVariantPair> extinctionShaders;
  for (const auto& [id, object] : scene.getPolygonObjects()) {
    if (!object || !object->isEnabled()) {
      continue;
    }
    const Material& material = materialOf(scene, *object);
    // Opaque objects draw nothing here: no shader set-up for them.
    if (!material.isTransparent()) {
      continue;
    }
    Shader* shader = shaders.select(settings, material);
    if (shader == nullptr || shader->hasFailed()) {
      LOG(WARNING) << "No valid shader was available for rendering";
      continue;
    }
    // Restarts for every object, since each one sets all its textures again; a counter that ran on
    // across objects would soon pass the number of units available.
    std::int32_t unit = 0;
    shader->use();
    setLights(*shader);
    bindCommonInputs(*shader, scene, camera, inputs, unit);
    if (hasVolumetrics) {
      shader->setTexture3D("uScatteringTexture", inputs.volumetrics->getScatteringTexture(), unit++, m_linearSampler);
      shader->setUniform("uClipRect", inputs.volumetrics->getFroxelProjectionParams(scene, camera));
    }
    const quillo::cg::BoundingBox& box = object->getAabb();
    // Half the diagonal of the bounding box stands for the object's thickness. A box of 2 x 2 x 1
    // has half extents 1, 1 and 0.5, which gives the square root of 2.25, so 1.5.
    shader->setUniform("uThickness", glm::length(box.max - box.getCenter()));
    // The shader receives the ratio from outside to inside: an index of 1.5 gives 1 / 1.5, about
    // 0.667. A ratio of 1 means that light goes straight on.
    const float ior = material.getIndexOfRefraction();
    // An index of 0 would divide by zero; such a surface refracts nothing.
    shader->setUniform("uEtaRatio", ior > 0.0f ? 1.0f / ior : 1.0f);
    // Every material channel, not only the normal and mask ones: the accumulation shades the
    // surface itself, so it needs its colour, opacity and transmission too.
    material.setUniforms(*shader, unit, m_samplerCache);
    material.setDisplacementUniforms(displacement, *shader, unit, m_samplerCache);
    if (hasVolumetrics) {
      inputs.volumetrics->prepareExtinction(scene, unit);
      inputs.volumetrics->setExtinctionParameters(0, *shader, kExtinctionStorageBinding, m_linearSampler);
    }
    // Comes last for the object, after all uniforms, textures and storage it relies on are in
    // place; the extra passes below keep the same order.
    object->setShaderUniforms(*shader);

    // The main draw above already covers extinction pass 0. Only a count of 2 or more needs
    // further draws: a count of 3 adds passes 1 and 2.
    const std::uint32_t passCount = hasVolumetrics ? inputs.volumetrics->getExtinctionPassCount() : 0;
    if (passCount < 2) {
      continue;
    }
    RenderState extinctionState = accumulation;
    for (GLuint i = 0; i < 2; ++i) {
      // Attachments 0 and 1 go on adding colour but keep their alpha, because the source alpha
      // factor is 0 and the destination factor 1. The main draw has already added this object's
      // alpha, and adding it again would count the surface once per pass. The other attachments
      // keep the accumulation's blending.
      extinctionState.blend[i] = {true, GL_ONE, GL_ONE, GL_ZERO, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD};
    }
    states.use(extinctionState);
    if (!extinctionShaders) {
      extinctionShaders = selectVariantShaders(camera, true, true, scene.getLightBuffer().getShadingPaths());
    }
    Shader* extinction = extinctionShaders->select(settings, material);
    if (extinction != nullptr && !extinction->hasFailed()) {
      extinction->use();
      // Another program is now in use and all its samplers are assigned afresh, so the units can
      // be handed out from 0 again.
      unit = 0;
      material.setUniforms(*extinction, unit, m_samplerCache);
      material.setDisplacementUniforms(displacement, *extinction, unit, m_samplerCache);
      // The flag is fixed to true because this point is reached only with volumetrics on, which
      // also guarantees the clustered lights used here and below.
      setClusterUniforms(*extinction, scene, camera, inputs, true);
      extinction->setTexture3D("uScatteringTexture", inputs.volumetrics->getScatteringTexture(), unit++,
                               m_linearSampler);
      extinction->setShaderStorageBuffer(scene.getLightRecordBuffer(), 0);
      extinction->setShaderStorageBuffer(scene.getCascadeRecordBuffer(), 1);
      extinction->setShaderStorageBuffer(inputs.clusteredLights->getVisibleLightsBuffer(), 2);
      extinction->setUniform("uThickness", glm::length(box.max - box.getCenter()));
      extinction->setUniform("uEtaRatio", ior > 0.0f ? 1.0f / ior : 1.0f);
      bindCommonInputs(*extinction, scene, camera, inputs, unit);
      inputs.volumetrics->prepareExtinction(scene, unit);
      // Textures and common uniforms are set once above; inside the loop only the extinction
      // parameters change from pass to pass before the object is submitted again.
      for (std::uint32_t pass = 1; pass < passCount; ++pass) {
        inputs.volumetrics->setExtinctionParameters(pass, *extinction, kExtinctionStorageBinding, m_linearSampler);
        object->setShaderUniforms(*extinction);
        ++m_extinctionDrawCount;
      }
    } else {
      LOG(WARNING) << "No valid shader was available for rendering";
    }
    // Runs also when no extinction shader was usable, since the blending was changed before that
    // check. Without it the next object's alpha would be lost in attachments 0 and 1.
    states.use(accumulation);
  }
}

void PhenomenologicalTransparency::setViewUniforms(Shader& shader, const PrydenScene& scene,
                                                   const quillo::cg::Camera& camera, std::int32_t& unit) const {
  const glm::mat4 view = camera.getViewMatrix();
  const glm::mat4& previous = camera.getPreviousViewMatrix();
  shader.setUniform("uViewMatrix", view);
  // An identity matrix is taken to mean that no previous view has been recorded. Using the current
  // view then gives no camera motion, instead of a jump from the origin.
  shader.setUniform("uPrevViewMatrix", previous == glm::mat4(1.0f) ? view : previous);
  shader.setUniform("uSceneViewMatrix", view);
  shader.setUniform("uProjectionMatrix", camera.getProjectionMatrix());
  shader.setUniform("uInverseProjectionMatrix", glm::inverse(camera.getProjectionMatrix()));
  shader.setUniform("uRenderProjectionMatrix", camera.getRenderProjectionMatrix());
  shader.setUniform("uEyePositionWorld", camera.getPosition());
  shader.setUniform("uFarPlane", camera.getFar());
  shader.setUniform("uNearPlane", camera.getNear());
  const shared::RenderSettings* settings = scene.getRenderSettings();
  // Declared at function level because rs may refer to it until the end; a temporary inside the
  // conditional expression would not serve the same purpose without a copy of the settings.
  const shared::RenderSettings defaults{quillo::data::Identifier()};
  const shared::RenderSettings& rs = settings != nullptr ? *settings : defaults;
  shader.setUniform("uAmbientColor", rs.ambientColor);
  shader.setUniform("uEnableIbl", static_cast<GLint>(rs.imageBasedLightingEnabled ? 1 : 0));
  if (rs.imageBasedLightingEnabled) {
    shader.setUniform("uIblOcclusionAmount", rs.imageBasedLightingOcclusion);
    scene.setImageBasedLightUniforms(&shader);
  }
  shader.setUniform("uEnvironmentSpecularExposure", rs.specularExposure);
  const quillo::gl::Texture* environment = scene.getPrefilteredEnvironment();
  // Takes a unit even when there is no environment, so the cube sampler does not share one with a
  // 2D sampler. The availability flag tells the shader whether the lookup means anything.
  shader.setTextureCube("uEnvironmentCubemap", environment, unit++, m_environmentSampler);
  shader.setUniform("uEnvironmentAvailable", static_cast<GLint>(environment != nullptr ? 1 : 0));
  shader.setUniform("uEnvironmentCubemapMaxLod", storedLevels(environment));
  // The angle is in radians about the vertical axis: a quarter turn takes the direction (0, 0, 1)
  // to (1, 0, 0). Directions need no translation, so the upper 3 x 3 part is enough.
  const glm::mat4 rotation = glm::rotate(glm::mat4(1.0f), rs.environmentRotation, glm::vec3(0.0f, 1.0f, 0.0f));
  shader.setUniform("uEnvironmentMatrix", glm::mat3(rotation));
  scene.setMaterialLookupTableUniform(shader, m_nearestSampler, unit++);
  shader.setUniform("uDistributionFunction", static_cast<GLint>(specularDistribution()));
}

// Combines the filled attachments with the opaque image and returns a handle to the result colour
// buffer. Without an opaque image it logs a warning and returns an empty handle, which callers
// must be ready for. The two timed steps depend on their order, as the second samples the mip
// chain built by the first.
std::shared_ptr<RenderBufferHandle> PhenomenologicalTransparency::resolveScene(
    const quillo::cg::Camera& camera, const quillo::gl::Texture* opaqueComposition,
    const IRenderResourceView& transparentGBuffer, const TimedStepRunner& subStep) {
  if (opaqueComposition == nullptr) {
    LOG(WARNING) << "Transparency Resolve: OpaqueComposition empty!";
    return {};
  }
  quillo::gl::DebugGroup group("Transparency Resolve");
  // Declared outside the first step so that the handle, and with it the texture behind the plain
  // pointer, is still held while the second step samples it.
  std::shared_ptr<RenderBufferHandle> background;
  quillo::gl::Texture* backgroundTexture = nullptr;
  runTimedStep(subStep, "transparency-background-mips", [&] {
    m_background.bind();
    background = m_background.getColorBuffer(0);
    backgroundTexture = background ? background->getTexture() : nullptr;
    // Level 0 takes the opaque image texel for texel: copied where it can be, else drawn.
    if (backgroundTexture == nullptr || !FullscreenQuad::copyTexels(*opaqueComposition, *backgroundTexture)) {
      RenderStateScope states;
      RenderState copy = detail::fullscreenState(states.base());
      // The viewport takes the opaque image's own size, so that the drawn fallback matches the
      // direct copy texel for texel.
      copy.viewport = {0, 0, opaqueComposition->getWidth(), opaqueComposition->getHeight()};
      states.use(copy);
      glUseProgram(0);
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      FullscreenQuad::instance().renderTexture(opaqueComposition);
    }
    m_background.unbind();
    // Has to follow the write to level 0, because the smaller levels are computed from it; done
    // earlier, they would show the previous contents.
    if (backgroundTexture != nullptr) {
      glGenerateTextureMipmap(backgroundTexture->getTextureId());
    }
  });

  std::shared_ptr<RenderBufferHandle> result;
  runTimedStep(subStep, "transparency-resolve", [&] {
    m_result.bind();
    RenderStateScope states;
    RenderState cleared = detail::fullscreenState(states.base());
    // glClear obeys the depth mask, so writes must be on for the depth part of the clear to have
    // an effect.
    cleared.isDepthWrite = true;
    states.use(cleared);
    glUseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RenderState resolve = detail::fullscreenState(states.base());
    // Blending is switched on only for the blending shader. The fallback below draws the opaque
    // image with the plain fullscreen state, so it simply replaces the cleared contents.
    if (detail::isShaderUsable(m_blendingShader.get())) {
      // The resolved transparency adds onto the opaque image.
      for (auto& blend : resolve.blend) {
        blend = {true, GL_ONE, GL_ONE, GL_ONE, GL_ONE, blend.equationRgb, blend.equationAlpha};
      }
    }
    states.use(resolve);
    if (detail::isShaderUsable(m_blendingShader.get())) {
      m_blendingShader->use();
      // The number beside each sampler name is both the attachment it reads and the texture unit
      // it is bound to. Units 0 to 5 are therefore taken by attachments, and the background goes
      // to unit 7, clear of them.
      static constexpr std::array<std::pair<const char*, std::uint8_t>, 6> kInputs{{{"accumulationTexture", 0},
                                                                                    {"modulationTexture", 2},
                                                                                    {"refractionOpacityTexture", 3},
                                                                                    {"reflectionTexture", 1},
                                                                                    {"envRefractionTexture", 4},
                                                                                    {"transmissiveTexture", 5}}};
      for (const auto& [name, attachment] : kInputs) {
        const auto texture = transparentGBuffer.getColorTexture(attachment);
        m_blendingShader->setTexture2D(name, texture.get(), attachment, m_nearestSampler);
      }
      m_blendingShader->setTexture2D("backgroundTexture", backgroundTexture, 7, m_mipSampler);
      // Kept at 1 or more, so a missing background, which counts as 0 levels, does not pass a zero
      // to the shader.
      m_blendingShader->setUniform("backgroundTextureMaxLod", std::max(storedLevels(backgroundTexture), 1));
      // The scale depends on the vertical field of view and the background's width; a width of 1
      // stands in when there is no background texture.
      m_blendingShader->setUniform(
          "uPixelPerDeviation",
          computePixelsPerDeviation(camera.getVerticalFov(),
                                    backgroundTexture != nullptr ? backgroundTexture->getWidth() : 1));
      FullscreenQuad::instance().render();
    } else {
      LOG(WARNING) << "[" << kTag << "] resolve shader unusable: the opaque image passes unchanged";
      FullscreenQuad::instance().renderTexture(opaqueComposition);
    }
    result = m_result.getColorBuffer(0);
    m_result.unbind();
  });
  return result;
}

}  // namespace pryden
