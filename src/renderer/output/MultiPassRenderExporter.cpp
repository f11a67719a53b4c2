/*
 * Turns the buffers of a rendered frame into one image per requested output and hands each to a
 * receiver. prepareExports runs first and registers this object with the render targets whose
 * buffers the requested outputs need; once the frame is rendered, storeRenderResults calls
 * exportTarget for each request, and releaseInputs then drops the held textures and the
 * registrations. Some outputs are held buffers passed on as they are, others are drawn by a
 * fullscreen shader or by rendering the scene's objects again. The drawn ones share
 * m_exportTarget, so an export has to be delivered before the next one starts. The shaders and the
 * input sampler come from initialize, which must precede the exports.
 */
#include "renderer/output/MultiPassRenderExporter.h"

#include <algorithm>
#include <cmath>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/PixelsPerDeviation.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/targets/IRenderResourceView.h"
#include "renderer/targets/IRenderResultProducer.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "scenemodel/Light.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

using quillo::gl::Shader;

constexpr const char* kFullscreenVertex = "data/fullscreen.vs";

quillo::gl::TextureFormat exportFormat() {
  return quillo::gl::TextureFormat{GL_TEXTURE_2D, false, GL_RGBA16F, GL_RGBA, GL_FLOAT, false, false};
}

// Accepts null, which lets reloadShaders pass its whole list even before initialize. A failed
// build is logged and not reported to the caller, so the remaining shaders are still built.
void build(Shader* shader) {
  if (shader != nullptr && !rebuildShader(shader)) {
    LOG(WARNING) << "[MultiPassExport] shader \"" << shader->getName() << "\" did not build";
  }
}

quillo::gl::TextureFormat rgb8Format() {
  return quillo::gl::TextureFormat{GL_TEXTURE_2D, false, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, false, false};
}

}  // namespace

MultiPassRenderExporter::MultiPassRenderExporter() : MultiPassRenderExporter(*RenderBufferPool::instance()) {}

// The pool is handed to the export target. The default constructor passes the shared instance,
// which is dereferenced and so must exist by then.
MultiPassRenderExporter::MultiPassRenderExporter(RenderBufferPool& pool) : m_exportTarget("MultiPassExport", pool) {}

MultiPassRenderExporter::~MultiPassRenderExporter() { releaseShaders(); }

// May be called again: each shader is replaced by a new one. The mutators are dropped first
// because they were given raw pointers to the shaders that the following assignments destroy.
void MultiPassRenderExporter::initialize(SamplerCache& samplerCache) {
  const auto fullscreen = [](const char* name, const char* fragment) {
    return Shader::createFromFiles(name, kFullscreenVertex, fragment, {}, {});
  };
  m_compressedNormalsMutator.reset();
  m_reverseZMutator.reset();
  m_flipNormalsShader = fullscreen("Flip Normals Shader", "data/exportFlipNormals.fs");
  m_depthShader = fullscreen("Export Depth Shader", "data/exportDepthBuffer.fs");
  m_uvShader = fullscreen("Export uv Shader", "data/exportUvs.fs");
  m_refractionShader = fullscreen("Export Refraction Shader", "data/exportRefraction.fs");
  m_emissiveShader = fullscreen("Export Emissive Shader", "data/exportEmission.fs");
  m_shadowShader = fullscreen("Export Shadow Shader", "data/exportShadows.fs");
  for (Shader* shader : {m_uvShader.get(), m_refractionShader.get(), m_emissiveShader.get(), m_shadowShader.get()}) {
    build(shader);
  }
  // The depth and normal shaders are built after their mutators exist, so that whatever a mutator
  // sets on its shader is in place for the first build. The four shaders built in the loop above
  // have no mutator.
  m_reverseZMutator = std::make_unique<ReverseZShaderMutator>(std::vector<Shader*>{m_depthShader.get()});
  build(m_depthShader.get());
  m_compressedNormalsMutator =
      std::make_unique<CompressedNormalsShaderMutator>(std::vector<Shader*>{m_flipNormalsShader.get()});
  build(m_flipNormalsShader.get());

  // Both geometry shaders share the vertex and tessellation stages and differ in the fragment
  // stage, so the same struct is reused with one file swapped. An object is therefore placed and
  // displaced alike in the id masks and the instance colour image.
  quillo::gl::ShaderFiles files;
  files.vertexFile = "data/PolygonObject/gbuffer.vs";
  files.tessControlFile = "data/PolygonObject/gbuffer.cs";
  files.tessEvaluationFile = "data/PolygonObject/gbuffer.es";
  files.fragmentFile = "data/PolygonObject/maskedGbuffer.fs";
  // One shader serves both the object id and the material id export; exportGeometry tells them
  // apart by the uColor it sets.
  m_idMaskShader = Shader::create("Id Mask Shader", files, {}, {});
  build(m_idMaskShader.get());
  files.fragmentFile = "data/PolygonObject/instanceColor.fs";
  m_instanceColorShader = Shader::create("Instance Color Shader", files, {{"OPT_WITH_INST_COLORS", "1"}}, {});
  build(m_instanceColorShader.get());

  // Used for every input texture the exports bind. Nearest sampling matters because blending
  // neighbouring texels would invent ids, depths or normals that no surface has.
  m_inputSampler = samplerCache.getSampler(samplers::clampToEdgeNearestPointSampler());
}

// The mutators take the new settings before the loop rebuilds the shaders; in the opposite order
// the rebuilt programs would still follow the previous depth and normal conventions. Before
// initialize there are no mutators or shaders, and the call does nothing.
void MultiPassRenderExporter::reloadShaders(bool reverseZ, bool compressedNormals) {
  if (m_reverseZMutator) {
    m_reverseZMutator->setEnabled(reverseZ);
  }
  if (m_compressedNormalsMutator) {
    m_compressedNormalsMutator->setCompressedNormals(compressedNormals);
  }
  for (Shader* shader : {m_flipNormalsShader.get(), m_depthShader.get(), m_uvShader.get(), m_refractionShader.get(),
                         m_emissiveShader.get(), m_shadowShader.get(), m_idMaskShader.get(),
                         m_instanceColorShader.get()}) {
    build(shader);
  }
}

// The mutators go before the shaders they point to. Running it twice is harmless, as resetting an
// empty pointer does nothing.
void MultiPassRenderExporter::releaseShaders() {
  m_compressedNormalsMutator.reset();
  m_reverseZMutator.reset();
  m_flipNormalsShader.reset();
  m_depthShader.reset();
  m_uvShader.reset();
  m_refractionShader.reset();
  m_emissiveShader.reset();
  m_shadowShader.reset();
  m_idMaskShader.reset();
  m_instanceColorShader.reset();
}

// Has to run before the passes whose buffers are wanted, since a consumer can receive just what is
// rendered after it registered. Without an active output request nothing is registered, and the
// frame costs nothing extra.
void MultiPassRenderExporter::prepareExports(IMultiPassRenderer* renderer, const IMultiPassScene* scene) {
  if (renderer == nullptr || scene == nullptr || !scene->hasActiveOutputRequest()) {
    return;
  }
  for (const shared::RenderTargetId& target : scene->getRequestedPasses()) {
    prepareTarget(*renderer, target.type);
  }
}

// Looks up which input the output type depends on and registers the matching consumer slot with
// the target that produces it. Types without a table row or without an input need no registration.
// A missing producer is passed over silently here; the slot then stays empty, and exportTarget
// deals with that later.
void MultiPassRenderExporter::prepareTarget(IMultiPassRenderer& renderer, std::int32_t bit) {
  const MultiPassTargetRow* row = findMultiPassTarget(bit);
  if (row == nullptr || row->prepare == MultiPassInput::None) {
    return;
  }
  IRenderResultProducer* producer = renderer.getInputTarget(row->prepare);
  if (producer == nullptr) {
    return;
  }
  // A second target sharing an input is refused by the producer; only the background warns.
  switch (row->prepare) {
    // The list names the colour attachments to receive, and its order matters to exportTarget:
    // entries 0 and 1 are handed out for types 2 and 4, and entry 2 feeds the shadow export.
    case MultiPassInput::LightAndShadow:
      (void)producer->registerColorConsumer(*this, m_light, {0, 1, 2}, false);
      break;
    case MultiPassInput::IndirectLight:
      (void)producer->registerColorConsumer(*this, m_indirectLight, {0, 1}, false);
      break;
    case MultiPassInput::SkyboxComposite:
      (void)producer->registerColorConsumer(*this, m_background, {0}, true);
      break;
    case MultiPassInput::AmbientOcclusion:
      (void)producer->registerColorConsumer(*this, m_ambientOcclusion, {0}, false);
      break;
    case MultiPassInput::GBufferDepth:
      (void)producer->registerDepthConsumer(*this, m_gbufferDepth, false);
      break;
    // All eight colour attachments are requested at once because several outputs read the
    // G-buffer: types 1024, 2048, 4096, 8192 and 32768 use entries 0, 3, 1 with 2, 2 and 5.
    // Whichever of them registers first thus serves the others too.
    case MultiPassInput::GBufferColors:
      (void)producer->registerColorConsumer(*this, m_gbufferColors, {0, 1, 2, 3, 4, 5, 6, 7}, false);
      break;
    case MultiPassInput::None:
      break;
  }
}

// Produces the image for one requested type, or an empty pointer when the type is unknown or its
// input is absent. Held buffers are returned without a copy; the drawn ones come from
// m_exportTarget, which the next drawn export reuses.
std::shared_ptr<RenderBufferHandle> MultiPassRenderExporter::exportTarget(IMultiPassRenderer& renderer,
                                                                          const IMultiPassScene& scene,
                                                                          const quillo::cg::Camera& camera,
                                                                          const RenderResolution& resolution,
                                                                          const shared::RenderTargetId& target) {
  const MultiPassTargetRow* row = findMultiPassTarget(target.type);
  if (row == nullptr) {
    return {};
  }
  std::shared_ptr<RenderBufferHandle> result;
  // Each case is a single bit, so one call handles one output and combined bits match no case. For
  // example, type 256 draws the held G-buffer depth through the depth shader, while type 2 just
  // returns entry 0 of the light buffers.
  switch (row->bit) {
    case 1:
      result = renderer.getOutput();
      break;
    case 2:
      result = m_light.getBuffer(0);
      break;
    case 4:
      result = m_light.getBuffer(1);
      break;
    // The two indirect light outputs take their entries in reverse order: 16 reads entry 1 and
    // 16384 reads entry 0.
    case 16:
      result = m_indirectLight.getBuffer(1);
      break;
    case 16384:
      result = m_indirectLight.getBuffer(0);
      break;
    case 1024:
      result = m_gbufferColors.getBuffer(0);
      break;
    case 2048:
      result = m_gbufferColors.getBuffer(3);
      break;
    case 64:
      result = exportAmbientOcclusion(renderer);
      break;
    case 256:
      result = exportFullscreen(m_depthShader.get(), m_gbufferDepth.getTexture(), "uDepthBuffer");
      break;
    case 4096:
      // exportFullscreen binds one texture, on unit 0, so the second input is set up beforehand on
      // unit 1. The sampler uniform survives the glUseProgram(0) in beginFullscreen because
      // uniform values are stored in the program object. The check on entry 1 skips this when
      // exportFullscreen is going to have no source anyway.
      if (m_flipNormalsShader && m_gbufferColors.getTexture(1) != nullptr) {
        m_flipNormalsShader->use();
        m_flipNormalsShader->setTexture2D("uObjectIds", m_gbufferColors.getTexture(2), 1, m_inputSampler);
      }
      result = exportFullscreen(m_flipNormalsShader.get(), m_gbufferColors.getTexture(1), "uNormals");
      break;
    case 8192:
      result = exportFullscreen(m_uvShader.get(), m_gbufferColors.getTexture(2), "uLutTexture");
      break;
    case 32768:
      result = exportFullscreen(m_emissiveShader.get(), m_gbufferColors.getTexture(5), "uGBuffer5");
      break;
    case 8:
      result = exportShadow(scene, resolution);
      break;
    case 32:
      result = exportRefraction(renderer, scene, camera);
      break;
    // The three geometry exports share one routine; target.id has an effect for the object id
    // export alone, where it selects the object buffer.
    case 128:
      result = exportGeometry(Geometry::ObjectId, scene, camera, resolution, target.id);
      break;
    case 512:
      result = exportGeometry(Geometry::MaterialId, scene, camera, resolution, target.id);
      break;
    case 65536:
      result = exportGeometry(Geometry::InstanceColor, scene, camera, resolution, target.id);
      break;
    default:
      break;
  }
  const shared::RenderSettings* settings = scene.getRenderSettings();
  // Filtering needs the table row to allow it and the scene settings to ask for it. When the
  // renderer returns nothing, the unfiltered image is kept, so a missing anti-aliasing pass does
  // not lose the output.
  if (row->applyAntiAliasing && result && result->getTexture() != nullptr && settings != nullptr &&
      settings->multiPassAntiAliasing) {
    if (auto filtered = renderer.applyAntiAliasing(*result->getTexture())) {
      result = std::move(filtered);
    }
  }
  return result;
}

// Leaves the conversion to the renderer when an occlusion buffer was received. Otherwise it logs a
// warning and clears the export target to white, so the requested output is still delivered.
std::shared_ptr<RenderBufferHandle> MultiPassRenderExporter::exportAmbientOcclusion(IMultiPassRenderer& renderer) {
  if (auto held = m_ambientOcclusion.getBuffer(0); held && held->getTexture() != nullptr) {
    return renderer.exportAmbientOcclusion(held);
  }
  LOG(WARNING) << "Unable to get AO result for multi-pass export - maybe user has not activated AO in the render "
                  "settings";
  // White: no occlusion, at the size of the previous export.
  const int width = m_exportTarget.getWidth();
  const int height = m_exportTarget.getHeight();
  if (!m_exportTarget.initializeSingleColorBuffer(width, height, rgb8Format())) {
    return {};
  }
  m_exportTarget.bind();
  RenderStateScope states;
  RenderState white = states.base();
  white.viewport = {0, 0, width, height};
  states.use(white);
  // The image comes from the clear alone, so no program is needed.
  glUseProgram(0);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  auto result = m_exportTarget.getColorBuffer(0);
  m_exportTarget.unbind();
  return result;
}

// Exports the requested outputs in request order and delivers each one before starting the next,
// which may overwrite m_exportTarget. A failed export is logged and skipped, and the remaining
// ones still run.
void MultiPassRenderExporter::storeRenderResults(IRenderResultReceiver& receiver, IMultiPassRenderer* renderer,
                                                 const IMultiPassScene* scene, const quillo::cg::Camera& camera,
                                                 const RenderResolution& resolution) {
  if (renderer == nullptr || scene == nullptr || !scene->hasActiveOutputRequest()) {
    return;
  }
  for (const shared::RenderTargetId& target : scene->getRequestedPasses()) {
    auto result = exportTarget(*renderer, *scene, camera, resolution, target);
    if (result) {
      receiver.receiveRenderResult(result, target);
      LOG(DEBUG) << multiPassTargetText(target) << " exported";
    } else {
      LOG(WARNING) << "ERROR exporting " << multiPassTargetText(target);
    }
  }
}

// Sizes, binds and clears the export target for a fullscreen draw. On false nothing has been bound
// and the caller must return without endExport; on true the caller must finish with endExport. The
// state scope belongs to the caller so that the state set here still holds while it draws.
bool MultiPassRenderExporter::beginFullscreen(RenderStateScope& states, int width, int height) {
  if (width <= 0 || height <= 0 || !m_exportTarget.initializeSingleColorBuffer(width, height, exportFormat())) {
    return false;
  }
  m_exportTarget.bind();
  RenderState fullscreen = states.base();
  fullscreen.viewport = {0, 0, width, height};
  // glClear leaves the depth buffer untouched while depth writes are off, so they are switched on
  // before the clear below.
  fullscreen.isDepthWrite = true;
  states.use(fullscreen);
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return true;
}

// Counterpart of a successful bind of the export target: takes its colour buffer as the result and
// unbinds it.
std::shared_ptr<RenderBufferHandle> MultiPassRenderExporter::endExport() {
  auto result = m_exportTarget.getColorBuffer(0);
  m_exportTarget.unbind();
  return result;
}

// Draws one input texture through a shader into an image of the same size; width and height count
// only when there is no texture. With neither a texture nor a positive size the result is empty. A
// null shader still gives an image, which then holds just the cleared zeros.
std::shared_ptr<RenderBufferHandle> MultiPassRenderExporter::exportFullscreen(Shader* shader,
                                                                              const quillo::gl::Texture* sizeSource,
                                                                              const char* uniform, int width,
                                                                              int height) {
  if (sizeSource == nullptr && (width <= 0 || height <= 0)) {
    return {};
  }
  const int w = sizeSource != nullptr ? sizeSource->getWidth() : width;
  const int h = sizeSource != nullptr ? sizeSource->getHeight() : height;
  RenderStateScope states;
  if (!beginFullscreen(states, w, h)) {
    return {};
  }
  if (shader != nullptr) {
    shader->use();
    shader->setTexture2D(uniform, sizeSource, 0, m_inputSampler);
    FullscreenQuad::instance().render();
  }
  return endExport();
}

// The share of one shadow-casting light, with all such lights weighted equally. A light counts
// when it is enabled, emits diffuse or specular light and has a shadow type other than none: with
// four of these the result is 0.25. The lower bound of 1 avoids a division by zero, so a scene
// without any yields 1.0.
float MultiPassRenderExporter::shadowLightContribution(const IMultiPassScene& scene) {
  int count = 0;
  for (const shared::Light* light : scene.getLights()) {
    if (light != nullptr && light->enabled && (light->source.diffuseEnabled || light->source.specularEnabled) &&
        light->shadow.type != shared::Light::shadowNone) {
      ++count;
    }
  }
  return 1.0f / static_cast<float>(std::max(count, 1));
}

float MultiPassRenderExporter::computePixelsPerDeviation(const quillo::cg::Camera& camera, int width) {
  // The namespace qualifier is required: inside the class the plain name finds this member first,
  // which hides the free function.
  return pryden::computePixelsPerDeviation(camera.getVerticalFov(), width);
}

// Takes its size from the frame resolution instead of the input texture, unlike exportFullscreen,
// and needs a second uniform, hence its own routine. The weight from shadowLightContribution goes
// to the shader along with the shadow buffer, entry 2 of the light input.
std::shared_ptr<RenderBufferHandle> MultiPassRenderExporter::exportShadow(const IMultiPassScene& scene,
                                                                          const RenderResolution& resolution) {
  RenderStateScope states;
  if (!beginFullscreen(states, resolution.width, resolution.height)) {
    return {};
  }
  if (m_shadowShader) {
    m_shadowShader->use();
    m_shadowShader->setTexture2D("uShadowBuffer", m_light.getTexture(2), 0, m_inputSampler);
    m_shadowShader->setUniform("uShadowLightContribution", shadowLightContribution(scene));
    FullscreenQuad::instance().render();
  }
  return endExport();
}

// Combines the transparent G-buffer with the background behind it. The background decides the
// image size, so without it there is no export. Without transparent materials, a transparent
// G-buffer or the shader, the result is the cleared image rather than an empty pointer, and
// storeRenderResults counts it as exported.
std::shared_ptr<RenderBufferHandle> MultiPassRenderExporter::exportRefraction(IMultiPassRenderer& renderer,
                                                                              const IMultiPassScene& scene,
                                                                              const quillo::cg::Camera& camera) {
  const quillo::gl::Texture* background = m_background.getTexture(0);
  RenderStateScope states;
  // The null check must stay first, because the size arguments after it dereference the
  // background.
  if (background == nullptr || !beginFullscreen(states, background->getWidth(), background->getHeight())) {
    return {};
  }
  IRenderResourceView* transparent = renderer.getTransparentGBuffer();
  if (scene.hasTransparentMaterials() && transparent != nullptr && m_refractionShader) {
    m_refractionShader->use();
    // The order is fixed: the position of a name is both the colour attachment it reads and its
    // texture unit. For example, modulationTexture is at index 2 and gets attachment 2 on unit 2.
    // The six names fill units 0 to 5 and the background goes to unit 7, clear of them.
    const char* names[] = {"accumulationTexture", "reflectionTexture", "modulationTexture",
                           "refractionOpacityTexture", "envRefractionTexture", "transmissiveTexture"};
    for (std::uint8_t i = 0; i < 6; ++i) {
      m_refractionShader->setTexture2D(names[i], transparent->getColorTexture(i).get(), i, m_inputSampler);
    }
    m_refractionShader->setTexture2D("backgroundTexture", background, 7, m_inputSampler);
    m_refractionShader->setUniform("backgroundTextureMaxLod", static_cast<GLint>(background->getMipLevelCount()));
    m_refractionShader->setUniform("uPixelPerDeviation", computePixelsPerDeviation(camera, background->getWidth()));
    FullscreenQuad::instance().render();
  }
  return endExport();
}

// Draws the scene's objects again in flat colours, with a depth buffer of its own so that nearer
// surfaces hide farther ones. The object id kind makes a white-on-black mask for one id, the
// material id kind paints each group in its material's colour, and the instance colour kind leaves
// the colour to its shader.
std::shared_ptr<RenderBufferHandle> MultiPassRenderExporter::exportGeometry(Geometry kind,
                                                                            const IMultiPassScene& scene,
                                                                            const quillo::cg::Camera& camera,
                                                                            const RenderResolution& resolution,
                                                                            std::int32_t objectId) {
  const char* group = kind == Geometry::ObjectId     ? "MultiPassRenderExporter::exportObjectIdPass("
                      : kind == Geometry::MaterialId ? "MultiPassRenderExporter::exportMaterialIdPass"
                                                     : "MultiPassRenderExporter::exportInstanceColorPass";
  quillo::gl::DebugGroup debugGroup(kind == Geometry::ObjectId ? std::string(group) + std::to_string(objectId) + ")"
                                                               : std::string(group));
  // The depth buffer is attached after the colour buffer has been set up at the requested size.
  // Any failure returns before the target is bound, so nothing needs unbinding.
  if (resolution.width <= 0 || resolution.height <= 0 ||
      !m_exportTarget.initializeSingleColorBuffer(resolution.width, resolution.height, exportFormat()) ||
      !m_exportTarget.attachDefaultDepthBuffer()) {
    return {};
  }
  m_exportTarget.bind();
  Shader* shader = kind == Geometry::InstanceColor ? m_instanceColorShader.get() : m_idMaskShader.get();
  // Depth function and clear value stay the renderer's (standard or reverse depth, matching the
  // camera's projection).
  RenderStateScope states;
  RenderState geometry = states.base();
  geometry.viewport = {0, 0, m_exportTarget.getWidth(), m_exportTarget.getHeight()};
  geometry.isDepthWrite = true;
  geometry.isDepthTest = true;
  // Material and instance colours must reach the image unmixed, so blending is turned off for each
  // attachment. The object id export keeps the blend settings of the base state.
  if (kind != Geometry::ObjectId) {
    for (auto& blend : geometry.blend) {
      blend.isEnabled = false;
    }
  }
  if (shader != nullptr) {
    geometry.isCullFace = true;
    geometry.cullFace = GL_BACK;
  }
  states.use(geometry);
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const shared::RenderSettings* settings = scene.getRenderSettings();
  if (shader != nullptr) {
    shader->use();
    shader->setUniform("uViewMatrix", camera.getViewMatrix());
    shader->setUniform("uProjectionMatrix", camera.getProjectionMatrix());
    shader->setUniform("uRenderProjectionMatrix", camera.getRenderProjectionMatrix());
    // Masks projected in screen space read the export's own size.
    shader->setUniform("uFrameWidth", static_cast<GLint>(m_exportTarget.getWidth()));
    shader->setUniform("uFrameHeight", static_cast<GLint>(m_exportTarget.getHeight()));
    // The unit counter restarts at 0 for each object and is passed by reference through both
    // calls. If displacement binds two textures, on units 0 and 1, the mask texture follows on
    // unit 2; the order keeps the two from sharing a unit.
    const auto drawWith = [&](const IExportMaterial& material, const IExportDrawable& object) {
      int unit = 0;
      material.setDisplacementUniforms(settings, *shader, unit);
      material.setMaskUniforms(*shader, unit);
      object.draw(*shader);
    };
    if (kind == Geometry::ObjectId) {
      for (const IExportDrawable* object : scene.getPolygonObjects()) {
        if (object == nullptr || !object->isEnabled()) {
          continue;
        }
        const IExportMaterial* material = scene.findMaterial(object->getMaterialId());
        // An object whose material can't be found is drawn with the default one instead of
        // vanishing from the mask. It is skipped when there is no default either, since drawWith
        // needs a material to dereference.
        if (material == nullptr) {
          material = scene.getDefaultMaterial();
        }
        if (material == nullptr) {
          continue;
        }
        // Objects without the id are drawn in black and not left out, because they must still
        // cover what lies behind them. If a sphere with the id stands partly behind a wall without
        // it, the wall's depth keeps the hidden part of the sphere out of the mask.
        shader->setUniform("uColor", object->hasObjectBufferId(objectId) ? glm::vec3(1.0f) : glm::vec3(0.0f));
        drawWith(*material, *object);
      }
    } else {
      for (const ExportMaterialGroup& entry : scene.getMaterialGroups()) {
        if (entry.material == nullptr) {
          continue;
        }
        // The colour is set once per group, as a uniform keeps its value across the draws that
        // follow. Instance colours skip this step.
        if (kind == Geometry::MaterialId) {
          shader->setUniform("uColor", entry.material->getMaterialIdColor());
        }
        for (const IExportDrawable* object : entry.objects) {
          if (object != nullptr && object->isEnabled()) {
            drawWith(*entry.material, *object);
          }
        }
      }
    }
  }
  // Repeats the drawing state with the depth test off, so the test doesn't stay on after the last
  // object.
  RenderState finished = geometry;
  finished.isDepthTest = false;
  states.use(finished);
  return endExport();
}

// To be called after storeRenderResults, since the exports read these textures. It drops the held
// textures first and then the registrations, so the next frame starts from a new prepareExports.
void MultiPassRenderExporter::releaseInputs(IMultiPassRenderer& renderer) {
  m_gbufferColors.releaseTextures();
  m_gbufferDepth.releaseTexture();
  m_light.releaseTextures();
  m_background.releaseTextures();
  m_ambientOcclusion.releaseTextures();
  m_indirectLight.releaseTextures();
  unregisterFromRenderer(renderer);
}

// Unregisters from each possible producer without tracking which ones prepareTarget actually used.
// Producers the renderer doesn't have are skipped.
void MultiPassRenderExporter::unregisterFromRenderer(IMultiPassRenderer& renderer) {
  // Colour and depth were registered through two different inputs but are both removed through
  // this one, which relies on the two inputs naming the same G-buffer target.
  if (IRenderResultProducer* gbuffer = renderer.getInputTarget(MultiPassInput::GBufferColors)) {
    gbuffer->unregisterColorConsumer(*this);
    gbuffer->unregisterDepthConsumer(*this);
  }
  for (MultiPassInput input : {MultiPassInput::LightAndShadow, MultiPassInput::AmbientOcclusion,
                               MultiPassInput::SkyboxComposite}) {
    if (IRenderResultProducer* producer = renderer.getInputTarget(input)) {
      producer->unregisterColorConsumer(*this);
    }
  }
  for (IRenderResultProducer* producer : renderer.getReflectionTargets()) {
    if (producer != nullptr) {
      producer->unregisterColorConsumer(*this);
    }
  }
  if (IRenderResultProducer* indirect = renderer.getInputTarget(MultiPassInput::IndirectLight)) {
    indirect->unregisterColorConsumer(*this);
  }
}

}  // namespace pryden
