#include "renderer/output/MultiPassRenderExporter.h"

#include "gl/GL.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/targets/IRenderResultProducer.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

quillo::gl::TextureFormat rgb8Format() {
  return quillo::gl::TextureFormat{GL_TEXTURE_2D, false, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, false, false};
}

}  // namespace

MultiPassRenderExporter::MultiPassRenderExporter() : MultiPassRenderExporter(*RenderBufferPool::instance()) {}

MultiPassRenderExporter::MultiPassRenderExporter(RenderBufferPool& pool) : m_exportTarget("MultiPassExport", pool) {}

MultiPassRenderExporter::~MultiPassRenderExporter() = default;

void MultiPassRenderExporter::prepareExports(IMultiPassRenderer* renderer, const IMultiPassScene* scene) {
  if (renderer == nullptr || scene == nullptr || !scene->hasActiveOutputRequest()) {
    return;
  }
  for (const shared::RenderTargetId& target : scene->getRequestedPasses()) {
    prepareTarget(*renderer, target.type);
  }
}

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
    case MultiPassInput::GBufferColors:
      (void)producer->registerColorConsumer(*this, m_gbufferColors, {0, 1, 2, 3, 4, 5, 6, 7}, false);
      break;
    case MultiPassInput::None:
      break;
  }
}

std::shared_ptr<RenderBufferHandle> MultiPassRenderExporter::exportTarget(IMultiPassRenderer& renderer,
                                                                          const IMultiPassScene& scene,
                                                                          const shared::RenderTargetId& target) {
  const MultiPassTargetRow* row = findMultiPassTarget(target.type);
  if (row == nullptr) {
    return {};
  }
  std::shared_ptr<RenderBufferHandle> result;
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
    default:
      // The full-screen and geometry exports are not built yet.
      break;
  }
  const shared::RenderSettings* settings = scene.getRenderSettings();
  if (row->applyAntiAliasing && result && result->getTexture() != nullptr && settings != nullptr &&
      settings->multiPassAntiAliasing) {
    if (auto filtered = renderer.applyAntiAliasing(*result->getTexture())) {
      result = std::move(filtered);
    }
  }
  return result;
}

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
  glViewport(0, 0, width, height);
  glUseProgram(0);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  auto result = m_exportTarget.getColorBuffer(0);
  m_exportTarget.unbind();
  return result;
}

void MultiPassRenderExporter::storeRenderResults(IRenderResultReceiver& receiver, IMultiPassRenderer* renderer,
                                                 const IMultiPassScene* scene) {
  if (renderer == nullptr || scene == nullptr || !scene->hasActiveOutputRequest()) {
    return;
  }
  for (const shared::RenderTargetId& target : scene->getRequestedPasses()) {
    auto result = exportTarget(*renderer, *scene, target);
    if (result) {
      receiver.receiveRenderResult(result, target);
      LOG(DEBUG) << multiPassTargetText(target) << " exported";
    } else {
      LOG(WARNING) << "ERROR exporting " << multiPassTargetText(target);
    }
  }
}

void MultiPassRenderExporter::releaseInputs(IMultiPassRenderer& renderer) {
  m_gbufferColors.releaseTextures();
  m_gbufferDepth.releaseTexture();
  m_light.releaseTextures();
  m_background.releaseTextures();
  m_ambientOcclusion.releaseTextures();
  m_indirectLight.releaseTextures();
  unregisterFromRenderer(renderer);
}

void MultiPassRenderExporter::unregisterFromRenderer(IMultiPassRenderer& renderer) {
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
