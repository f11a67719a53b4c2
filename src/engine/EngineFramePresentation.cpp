/*
 * Builds one window picture per call. presentFrame sets the viewport, copies mode, latency and
 * live state into the FrameInfo and passes the presented scene to renderScene, which branches on
 * the mode: cached textures, a custom view, or a render operation. An operation runs strictly as
 * begin, select face, render, finish face, complete, with renderSceneFrame producing each face
 * outside the forward mode. All drawing and queries go through the host; the only state kept
 * between frames is whether the last one was live.
 */
#include "engine/EngineFramePresentation.h"

#include <chrono>
#include <cmath>

#include "base/cg/Camera.h"
#include "engine/IFramePresentationHost.h"
#include "settings/FrameInfo.h"
#include "settings/RenderMode.h"
#include "logging/Log.h"
#include "renderer/scene/PrydenScene.h"

namespace pryden {

namespace {

// Compared with the plain integer mode before the forward and result modes are tested, so a
// RenderMode with the same value would end up in the custom branch.
constexpr std::int32_t kCustomRenderMode = 5;

// The rectangle holds two opposite corners, not a corner and a size. The absolute values allow a
// flipped axis: (10, 700, 810, 100) gives 800 by 600.
glm::vec2 rectangleSize(const glm::vec4& rectangle) {
  return {std::fabs(rectangle.z - rectangle.x), std::fabs(rectangle.w - rectangle.y)};
}

}  // namespace

glm::vec4 EngineFramePresentation::fitRectToView(const glm::ivec2& imageSize, const glm::vec4& view) {
  // The fit works from the origin, so the view's corner is added to both corners afterwards. In
  // the view (200, 100, 1000, 700) a fitted (200, 150, 600, 450) becomes (400, 250, 800, 550).
  glm::vec4 fitted = PrydenScene::fitImageToWindow(imageSize.x, imageSize.y, rectangleSize(view), false);
  fitted += glm::vec4(view.x, view.y, view.x, view.y);
  return fitted;
}

glm::vec4 EngineFramePresentation::destinationRectangle(const glm::ivec2& imageSize) const {
  if (const auto area = m_host.getViewportArea(); area) {
    return fitRectToView(imageSize, *area);
  }
  return PrydenScene::fitImageToWindow(imageSize.x, imageSize.y, m_host.getWindowSize(), false);
}

void EngineFramePresentation::presentFrame(FrameInfo& frameInfo) {
  m_host.clearWindow();
  if (m_host.hasUserInterface()) {
    // Until the user interface knows its viewport area the viewport stays as it was.
    if (const auto area = m_host.getViewportArea(); area) {
      const glm::vec2 size = rectangleSize(*area);
      m_host.setViewport(static_cast<std::int32_t>(area->x), static_cast<std::int32_t>(area->y),
                         static_cast<std::int32_t>(size.x), static_cast<std::int32_t>(size.y));
    }
  } else {
    const glm::ivec2 size = m_host.getFramebufferSize();
    m_host.setViewport(0, 0, size.x, size.y);
  }
  const bool hasLiveId = m_host.hasLiveId();
  // Clears once, on the first frame after the live id is gone: for live, live, none, none only the
  // third frame clears. m_isLive must therefore be updated after this test.
  if (m_isLive && !hasLiveId) {
    m_host.clearFinalOutput();
  }
  m_isLive = hasLiveId;
  frameInfo.renderMode = m_host.getRenderMode();
  frameInfo.gpuTime = m_host.getGpuLatency();
  frameInfo.live = m_isLive;
  // The local keeps hold of the scene while renderScene works on the raw pointer, which may be
  // null.
  const auto scene = m_host.getPresentedScene();
  renderScene(frameInfo, scene.get());
}

void EngineFramePresentation::renderScene(FrameInfo& frameInfo, IPrydenScene* scene) {
  // Reset before branching, so modes that render nothing leave no timings or output request from
  // an earlier use of the same FrameInfo.
  frameInfo.passTimings.clear();
  frameInfo.outputRequested = false;
  quillo::cg::Camera& camera = m_host.getActiveCamera();
  const std::int32_t mode = frameInfo.renderMode;
  if (mode == static_cast<std::int32_t>(RenderMode::TextureCache)) {
    if (!m_host.renderImageCacheTexture(m_host.getWindowSize(), m_host.getViewportArea())) {
      LOG(WARNING) << "texture handle error for image cache textures";
    }
  } else if (mode == kCustomRenderMode) {
    if (scene != nullptr) {
      m_host.renderCustom(*scene, frameInfo, camera);
    }
  } else if (scene != nullptr) {
    m_host.recomputeProjection(camera);
    const glm::vec4 destination = destinationRectangle(m_host.getViewportImageSize(*scene));
    frameInfo.outputRequested = m_host.hasActiveOutputRequest(*scene);
    frameInfo.liveBlendFrames = m_host.isVolumetricLiveBlendEnabled(*scene);
    if (mode == static_cast<std::int32_t>(RenderMode::RenderForward)) {
      m_host.beginOperation(kPlanar, *scene, camera, frameInfo);
      m_host.selectFace(-1);
      const bool hasImage = m_host.renderForward(*scene, camera);
      m_host.finishFace();
      // completeOperation stands first so that the operation is closed even when the forward pass
      // gave no image.
      if (m_host.completeOperation(destination) && hasImage) {
        m_host.renderResultToScreen(destination);
      }
    } else {
      const auto start = std::chrono::steady_clock::now();
      if (m_host.isSpherical(*scene)) {
        m_host.beginOperation(kCubic, *scene, camera, frameInfo);
        for (std::int32_t face = 0; face < 6; ++face) {
          m_host.selectFace(face);
          renderSceneFrame(frameInfo, *scene);
          m_host.finishFace();
        }
      } else {
        m_host.beginOperation(kPlanar, *scene, camera, frameInfo);
        m_host.selectFace(-1);
        renderSceneFrame(frameInfo, *scene);
        m_host.finishFace();
      }
      (void)m_host.completeOperation(destination);
      if (mode == static_cast<std::int32_t>(RenderMode::RenderResult) && frameInfo.outputRequested) {
        // Wall time from before beginOperation to after completeOperation, all cube faces
        // included, in seconds: 16700 microseconds become 0.0167.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        frameInfo.renderTime = static_cast<float>(static_cast<double>(elapsed.count()) * 1e-6);
      }
    }
    const glm::vec2 size = rectangleSize(destination);
    // fmin picks the lower corner whichever way the rectangle is flipped, to match the absolute
    // size. onFrameFinished runs with this viewport set.
    m_host.setViewport(static_cast<std::int32_t>(std::fmin(destination.x, destination.z)),
                       static_cast<std::int32_t>(std::fmin(destination.y, destination.w)),
                       static_cast<std::int32_t>(size.x), static_cast<std::int32_t>(size.y));
    m_host.onFrameFinished(*scene);
  }
  m_host.updateMemoryMonitor();
}

void EngineFramePresentation::renderSceneFrame(FrameInfo& frameInfo, IPrydenScene& scene) {
  // A complete image skips only the rendering; export and depth peel still run. The exporter is
  // prepared before renderFrame and its results are stored after it.
  if (!m_host.isImageComplete()) {
    m_host.updateAmbientOcclusionPass(scene);
    if (m_host.exportsResults()) {
      m_host.prepareExporter(scene);
    }
    m_host.renderFrame(frameInfo);
  }
  if (m_host.exportsResults()) {
    m_host.storeExportResults();
  }
  m_host.updateDepthPeel();
}

}  // namespace pryden
