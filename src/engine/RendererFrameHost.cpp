/*
 * Carries out the frame presentation's steps on the renderer, the composer and the exporter. An
 * operation starts with beginOperation, which wraps the scene in a view and gives the composer a
 * context of borrowed pointers; rendering and export steps then work from that context, and
 * completeOperation closes it and drops the view. The forward path keeps its image in
 * m_forwardResult, which outlives the operation so that it can still be drawn to the screen. Scene
 * queries fall back to false or a zero size when the scene is not a PrydenScene.
 */
#include "engine/RendererFrameHost.h"

#include "base/cg/Camera.h"
#include "engine/EngineFramePresentation.h"
#include "settings/FrameInfo.h"
#include "settings/ImageCacheConfigSettings.h"
#include "settings/SettingsRegistry.h"
#include "gl/GL.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/core/RenderSceneView.h"
#include "renderer/output/MultiPassRenderExporter.h"
#include "renderer/output/RenderOutputComposer.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/shading/ForwardRenderPass.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/TextureHandle.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"

namespace pryden {

namespace {

// Gives null for any other implementation of IPrydenScene, so callers test the result or pass the
// null on.
PrydenScene* renderScene(IPrydenScene& scene) { return dynamic_cast<PrydenScene*>(&scene); }

// Hands each exported image to the composer, which stores it with the broker.
class ComposerReceiver final : public IRenderResultReceiver {
public:
  explicit ComposerReceiver(RenderOutputComposer& composer) : m_composer(composer) {}
  void receiveRenderResult(std::shared_ptr<RenderBufferHandle> result, const shared::RenderTargetId& target) override {
    m_composer.receiveMultiPassResult(std::move(result), target);
  }

private:
  RenderOutputComposer& m_composer;
};

}  // namespace

RendererFrameHost::RendererFrameHost(PrydenRenderer& renderer, RenderOutputComposer& composer,
                                     MultiPassRenderExporter& exporter, ImageResourceManager* images)
    : m_renderer(renderer),
      m_composer(composer),
      m_exporter(exporter),
      m_images(images != nullptr ? *images : ImageResourceManager::getInstance()) {}

RendererFrameHost::~RendererFrameHost() = default;

void RendererFrameHost::clearWindow() {
  // The window's own framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // glClear obeys the depth mask: with depth writes off, the old depth values would survive the
  // clear. The rest of the current state is kept.
  RenderState cleared = currentRenderState();
  cleared.isDepthWrite = true;
  useRenderState(cleared);
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RendererFrameHost::setViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  // Starts from a copy of the current state so that only the viewport changes.
  RenderState shown = currentRenderState();
  shown.viewport = {x, y, width, height};
  useRenderState(shown);
}

glm::ivec2 RendererFrameHost::getFramebufferSize() const { return m_bindings.windowSize(); }

glm::vec2 RendererFrameHost::getWindowSize() const { return glm::vec2(m_bindings.windowSize()); }

std::uint64_t RendererFrameHost::getGpuLatency() const { return m_bindings.gpuLatency ? m_bindings.gpuLatency() : 0; }

// The size comes from the scene's render settings. It is {0, 0} for a foreign scene or one without
// settings, so check it before dividing by it.
glm::ivec2 RendererFrameHost::getViewportImageSize(IPrydenScene& scene) const {
  const auto* render = renderScene(scene);
  if (render == nullptr || render->getRenderSettings() == nullptr) {
    return {0, 0};
  }
  const auto& viewport = render->getRenderSettings()->viewport;
  return {viewport.width, viewport.height};
}

bool RendererFrameHost::hasActiveOutputRequest(IPrydenScene& scene) const {
  const auto* render = renderScene(scene);
  return render != nullptr && render->hasActiveOutputRequest();
}

bool RendererFrameHost::isVolumetricLiveBlendEnabled(IPrydenScene& scene) const {
  const auto* render = renderScene(scene);
  return render != nullptr && render->isVolumetricLiveBlendEnabled();
}

bool RendererFrameHost::isSpherical(IPrydenScene& scene) const {
  const auto* render = renderScene(scene);
  const auto* camera = render != nullptr ? render->getSceneDescription().getCamera().get() : nullptr;
  return camera != nullptr && camera->sphericalEnabled;
}

void RendererFrameHost::renderCustom(IPrydenScene& scene, FrameInfo&, quillo::cg::Camera&) {
  if (auto* render = renderScene(scene)) {
    render->renderCustom();
  }
}

void RendererFrameHost::onFrameFinished(IPrydenScene& scene) {
  if (auto* render = renderScene(scene)) {
    render->onFrameFinished();
  }
}

// Starts an operation; the other operation methods rely on the context and view set here. The view
// gets a shared_ptr made with the aliasing constructor from an empty owner: it points to the scene
// but counts no reference, so destroying the view never deletes the scene.
void RendererFrameHost::beginOperation(std::int32_t kind, IPrydenScene& scene, quillo::cg::Camera& camera,
                                       FrameInfo& frameInfo) {
  auto* render = renderScene(scene);
  // The scene outlives the operation: the view only borrows it.
  m_view = render != nullptr
               ? std::make_unique<RenderSceneView>(std::shared_ptr<PrydenScene>(std::shared_ptr<PrydenScene>(), render),
                                                   &m_renderer.getSamplerCache())
               : nullptr;
  // Holds raw pointers to the view, the cameras and the frame info, so the caller's camera and
  // frameInfo must live until the operation is completed.
  RenderOperationContext context;
  context.kind = kind;
  context.scene = m_view.get();
  context.camera = &camera;
  context.viewCamera = &m_bindings.viewCamera();
  context.frameInfo = &frameInfo;
  // Drops the previous image, so that completeOperation reports only what this operation rendered.
  m_forwardResult.reset();
  m_composer.beginRenderOperation(context);
}

void RendererFrameHost::selectFace(std::int32_t face) { m_composer.beginSceneRender(face); }

void RendererFrameHost::finishFace() { m_composer.sceneRenderFinished(); }

// Answers whether renderForward produced an image since beginOperation. An operation that only
// used renderFrame therefore answers false, even though it has rendered.
bool RendererFrameHost::completeOperation(const glm::vec4& destination) {
  // The composer finishes before the view is reset, because the context it was given points to
  // that view.
  m_composer.completeRenderOperation(OutputRectangle{destination.x, destination.y, destination.z, destination.w});
  m_view.reset();
  return m_forwardResult != nullptr;
}

bool RendererFrameHost::exportsResults() const {
  const auto& operation = m_composer.getOperation();
  return operation.frameInfo != nullptr && operation.frameInfo->outputRequested;
}

void RendererFrameHost::clearFinalOutput() { m_renderer.clearFinalOutput(); }

void RendererFrameHost::recomputeProjection(quillo::cg::Camera& camera) { camera.updateProjection(); }

// Returns false without a usable scene or a Forward shader, leaving m_forwardResult as it was,
// which is empty right after beginOperation.
bool RendererFrameHost::renderForward(IPrydenScene& scene, quillo::cg::Camera& camera) {
  auto* render = renderScene(scene);
  auto* forward = m_renderer.getShader(PrydenRenderer::ShaderSlot::Forward);
  if (render == nullptr || forward == nullptr) {
    return false;
  }
  // Only the Forward shader is checked, since it is dereferenced; the BasicColor pointer is passed
  // on as it is, null included. The last two members are value-initialized.
  const ForwardFrame frame{*forward,
                           m_renderer.getShader(PrydenRenderer::ShaderSlot::BasicColor),
                           m_renderer.getForward(),
                           &m_renderer.getSamplerCache(),
                           &m_renderer.getBrdfLut(),
                           {},
                           {}};
  m_forwardResult = ForwardRenderPass::render(render, camera, m_bindings.viewCamera(), frame);
  return m_forwardResult != nullptr;
}

void RendererFrameHost::renderResultToScreen(const glm::vec4& rectangle) {
  // The call is made even when there is no forward image, with a null texture.
  m_renderer.renderTextureToScreen(m_forwardResult ? m_forwardResult->getTexture() : nullptr,
                                   {rectangle.x, rectangle.y, rectangle.z, rectangle.w}, 0);
}

void RendererFrameHost::updateAmbientOcclusionPass(IPrydenScene& scene) {
  m_renderer.updateAmbientOcclusionPass(renderScene(scene));
}

void RendererFrameHost::prepareExporter(IPrydenScene&) {
  // The view exists only between beginOperation and completeOperation; outside that span, or with
  // a foreign scene, nothing is prepared.
  if (m_view) {
    m_exporter.prepareExports(m_renderer.getMultiPassRenderer(), m_view->getMultiPassScene());
  }
}

// Needs a preceding beginOperation, which supplies the view camera dereferenced here. The
// parameter is ignored in favour of the frame info inside the operation.
void RendererFrameHost::renderFrame(FrameInfo&) {
  const auto& operation = m_composer.getOperation();
  m_renderer.renderFrame(operation, *operation.viewCamera);
}

// Has to run before completeOperation, which drops the view; without a view or a camera it stores
// nothing. Images go from the exporter through the receiver to the composer, at the operation's
// render size and not the window's.
void RendererFrameHost::storeExportResults() {
  const auto& operation = m_composer.getOperation();
  if (!m_view || operation.camera == nullptr) {
    return;
  }
  // A local object, valid only during the export call below.
  ComposerReceiver receiver(m_composer);
  m_exporter.storeRenderResults(receiver, m_renderer.getMultiPassRenderer(), m_view->getMultiPassScene(),
                                *operation.camera, RenderResolution{operation.renderWidth, operation.renderHeight});
}

void RendererFrameHost::updateDepthPeel() { m_renderer.updateDepthPeel(); }

bool RendererFrameHost::renderImageCacheTexture(const glm::vec2& windowSize,
                                                const std::optional<glm::vec4>& viewportArea) {
  // The fallback settings are created once and reused, so later calls do not allocate new ones.
  static const auto defaults = std::make_shared<ImageCacheConfigSettings>();
  const auto config = SettingsRegistry::instance().get<ImageCacheConfigSettings>(defaults);
  // A copy: a collection while the texture is drawn would change the list.
  const std::vector<TextureKey> keys = m_images.getLiveTextureKeys();
  // With three live keys, indices 0 to 2 select a texture, while -1 and 3 leave here with true. An
  // empty list leaves here for every index.
  if (config->selectedTexture < 0 || static_cast<std::size_t>(config->selectedTexture) >= keys.size()) {
    return true;
  }
  // The copied list can name a texture that has since been collected, hence the null test. The
  // handle stays in scope until the draw call has returned.
  const auto handle = m_images.fetchTexture(keys[static_cast<std::size_t>(config->selectedTexture)]);
  if (!handle) {
    return false;
  }
  const glm::ivec2 imageSize(handle->getWidth(), handle->getHeight());
  // With a viewport area the image is fitted into that rectangle, otherwise into the whole window.
  const glm::vec4 rectangle = viewportArea ? EngineFramePresentation::fitRectToView(imageSize, *viewportArea)
                                           : PrydenScene::fitImageToWindow(imageSize.x, imageSize.y, windowSize, false);
  // Passed by address below, so it has to stay alive until the draw call returns.
  const DisplayAdjustments adjustments{config->brightness, config->contrast, config->gamma, config->invert};
  m_renderer.renderTextureToScreen(handle->getTexture(), {rectangle.x, rectangle.y, rectangle.z, rectangle.w}, 0,
                                   &adjustments);
  return true;
}

}  // namespace pryden
