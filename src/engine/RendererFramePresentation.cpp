/*
 * Clears the window and runs at most one render operation for the presented scene each frame.
 * presentFrame resets the GL state, copies the host's mode and live state into the frame info and
 * passes the scene to renderScene. That opens an operation on the composer, brackets every
 * renderSceneFrame call with beginSceneRender and sceneRenderFinished, and closes the operation
 * with the output rectangle. renderSceneFrame gets no scene as an argument: it reads the view and
 * both cameras back from the composer's operation, so beginRenderOperation has to come first.
 */
#include "engine/RendererFramePresentation.h"

#include <cmath>

#include "base/cg/Camera.h"
#include "engine/settings/FrameInfo.h"
#include "engine/settings/RenderMode.h"
#include "gl/GL.h"
#include "logging/Log.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/core/RenderSceneView.h"
#include "renderer/output/MultiPassRenderExporter.h"
#include "renderer/output/RenderOutputComposer.h"
#include "renderer/scene/PrydenScene.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"

namespace pryden {

namespace {

// Hands each exported image to the composer, which stores it with the broker.
class ComposerReceiver final : public IRenderResultReceiver {
public:
  explicit ComposerReceiver(RenderOutputComposer& composer) : m_composer(composer) {}
  void receiveRenderResult(std::shared_ptr<RenderBufferHandle> result, const shared::RenderTargetId& target) override {
    m_composer.receiveMultiPassResult(std::move(result), target);
  }

private:
  // Borrowed: the receiver lives on the stack for a single storeRenderResults call.
  RenderOutputComposer& m_composer;
};

}  // namespace

RendererFramePresentation::RendererFramePresentation(PrydenRenderer& renderer, RenderOutputComposer& composer,
                                                     MultiPassRenderExporter& exporter)
    : m_renderer(renderer), m_composer(composer), m_exporter(exporter) {}

void RendererFramePresentation::presentFrame(FrameInfo& frameInfo) {
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  // glClear obeys the depth write mask, so a pass that left depth writes off would otherwise keep
  // the old depth values in place.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const glm::ivec2 window = m_host.windowSize();
  glViewport(0, 0, window.x, window.y);
  const bool live = m_host.hasLiveId();
  // Acts only on the change from live to not live, so the final output is cleared once and not on
  // every idle frame.
  if (m_live && !live) {
    m_renderer.clearFinalOutput();
  }
  m_live = live;
  frameInfo.renderMode = m_host.renderMode();
  frameInfo.live = live;
  // This shared pointer keeps the scene alive until renderScene returns, since that call takes
  // only a raw pointer.
  const auto scene = m_host.presentedScene();
  renderScene(frameInfo, scene.get());
}

void RendererFramePresentation::renderScene(FrameInfo& frameInfo, IPrydenScene* scene) {
  // Reset ahead of the early return, so a frame that renders nothing does not carry the timings or
  // output request of the frame before.
  frameInfo.passTimings.clear();
  frameInfo.outputRequested = false;
  const std::int32_t mode = frameInfo.renderMode;
  // The cast of a null pointer is null, so a missing scene and a scene of another type leave by
  // the same return; the window then keeps the plain clear from presentFrame.
  auto* renderScene = dynamic_cast<PrydenScene*>(scene);
  if (renderScene == nullptr || mode == static_cast<std::int32_t>(RenderMode::TextureCache) ||
      renderScene->getRenderSettings() == nullptr) {
    return;
  }
  auto& camera = m_host.activeCamera();
  camera.updateProjection();
  const auto& viewport = renderScene->getRenderSettings()->viewport;
  const glm::ivec2 window = m_host.windowSize();
  const glm::vec4 fitted = PrydenScene::fitImageToWindow(viewport.width, viewport.height, glm::vec2(window), false);
  const OutputRectangle rectangle{fitted.x, fitted.y, fitted.z, fitted.w};
  frameInfo.outputRequested = renderScene->hasActiveOutputRequest();
  frameInfo.liveBlendFrames = renderScene->isVolumetricLiveBlendEnabled();

  // The scene outlives the operation: the view only borrows it.
  RenderSceneView view(std::shared_ptr<PrydenScene>(std::shared_ptr<PrydenScene>(), renderScene));
  RenderOperationContext context;
  // The context holds addresses of this function's locals and of the host's cameras, so they are
  // good only until this function returns.
  context.scene = &view;
  context.camera = &camera;
  context.viewCamera = &m_host.viewCamera();
  context.frameInfo = &frameInfo;
  const auto* cameraSettings = renderScene->getSceneDescription().getCamera().get();
  // A scene description without a camera counts as planar.
  const bool isCubic = cameraSettings != nullptr && cameraSettings->sphericalEnabled;
  context.kind = isCubic ? 2 : 1;
  m_composer.beginRenderOperation(context);
  if (isCubic) {
    for (std::int32_t face = 0; face < 6; ++face) {
      m_composer.beginSceneRender(face);
      renderSceneFrame(frameInfo);
      m_composer.sceneRenderFinished();
    }
  } else {
    // -1 stands for no cube face; the cubic branch passes 0 to 5.
    m_composer.beginSceneRender(-1);
    renderSceneFrame(frameInfo);
    m_composer.sceneRenderFinished();
  }
  m_composer.completeRenderOperation(rectangle);
  // glViewport wants the lower-left corner and a size that is not negative, while the rectangle
  // holds two corners in either order. With x0 = 900 and x1 = 100 the viewport starts at 100 and
  // is 800 wide.
  glViewport(static_cast<GLint>(std::min(rectangle.x0, rectangle.x1)),
             static_cast<GLint>(std::min(rectangle.y0, rectangle.y1)),
             static_cast<GLsizei>(std::abs(rectangle.x1 - rectangle.x0)),
             static_cast<GLsizei>(std::abs(rectangle.y1 - rectangle.y0)));
  renderScene->onFrameFinished();
}

void RendererFramePresentation::renderSceneFrame(FrameInfo& frameInfo) {
  const RenderOperationContext& operation = m_composer.getOperation();
  // If the cast fails nothing is drawn, but renderScene still finishes the scene render it began.
  auto* view = dynamic_cast<RenderSceneView*>(operation.scene);
  if (view == nullptr || operation.camera == nullptr) {
    return;
  }
  PrydenScene& scene = view->getScene();
  m_renderer.updateAmbientOcclusionPass(&scene);
  // The request was read once in renderScene, so all six faces of a cubic operation agree on
  // whether they export.
  const bool exports = frameInfo.outputRequested;
  if (exports) {
    m_exporter.prepareExports(m_renderer.getMultiPassRenderer(), view->getMultiPassScene());
  }
  m_renderer.renderFrame(operation, &scene, *operation.viewCamera);
  if (exports) {
    ComposerReceiver receiver(m_composer);
    m_exporter.storeRenderResults(receiver, m_renderer.getMultiPassRenderer(), view->getMultiPassScene(),
                                  *operation.camera, RenderResolution{operation.renderWidth, operation.renderHeight});
  }
  m_renderer.updateDepthPeel();
}

}  // namespace pryden
