#pragma once

// The engine frame presentation's host over the real renderer, output composer and multi-pass
// exporter: each operation of the presentation becomes a call of theirs. The engine-side state
// (window, cameras, render API, user interface) comes from the callbacks. Engine thread only, with
// the context current.

#include <functional>
#include <memory>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/IFramePresentationHost.h"

namespace pryden {

class ImageResourceManager;
class MultiPassRenderExporter;
class PrydenRenderer;
class PrydenScene;
class RenderBufferHandle;
class RenderOutputComposer;
class RenderSceneView;

// What the host reads of the engine; every member must be set before the first frame.
struct RendererFrameHostBindings {
  std::function<quillo::cg::Camera&()> activeCamera;  // the camera rendered with
  std::function<quillo::cg::Camera&()> viewCamera;    // the engine's own camera
  std::function<std::int32_t()> renderMode;
  std::function<bool()> hasLiveId;
  std::function<glm::ivec2()> windowSize;
  std::function<std::uint64_t()> gpuLatency;  // may be empty: 0
  std::function<std::shared_ptr<IPrydenScene>()> presentedScene;  // may be empty: nothing shown
};

class RendererFrameHost final : public IFramePresentationHost {
public:
  // The objects must outlive the host (the engine owns them). Render mode 0 shows the textures of
  // `images`, the program's image resource manager when null.
  RendererFrameHost(PrydenRenderer& renderer, RenderOutputComposer& composer, MultiPassRenderExporter& exporter,
                    ImageResourceManager* images = nullptr);
  ~RendererFrameHost() override;

  void bind(RendererFrameHostBindings bindings) { m_bindings = std::move(bindings); }

  void clearWindow() override;
  void setViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
  glm::ivec2 getFramebufferSize() const override;
  glm::vec2 getWindowSize() const override;
  bool hasUserInterface() const override { return false; }
  std::optional<glm::vec4> getViewportArea() const override { return std::nullopt; }
  std::uint64_t getGpuLatency() const override;

  bool hasLiveId() const override { return m_bindings.hasLiveId(); }
  std::int32_t getRenderMode() const override { return m_bindings.renderMode(); }
  quillo::cg::Camera& getActiveCamera() override { return m_bindings.activeCamera(); }
  quillo::cg::Camera& getViewCamera() override { return m_bindings.viewCamera(); }

  std::shared_ptr<IPrydenScene> getPresentedScene() override {
    return m_bindings.presentedScene ? m_bindings.presentedScene() : nullptr;
  }
  glm::ivec2 getViewportImageSize(IPrydenScene& scene) const override;
  bool hasActiveOutputRequest(IPrydenScene& scene) const override;
  bool isVolumetricLiveBlendEnabled(IPrydenScene& scene) const override;
  bool isSpherical(IPrydenScene& scene) const override;
  void renderCustom(IPrydenScene& scene, FrameInfo& frameInfo, quillo::cg::Camera& camera) override;
  void onFrameFinished(IPrydenScene& scene) override;

  void beginOperation(std::int32_t kind, IPrydenScene& scene, quillo::cg::Camera& camera,
                      FrameInfo& frameInfo) override;
  void selectFace(std::int32_t face) override;
  void finishFace() override;
  bool completeOperation(const glm::vec4& destination) override;
  bool isImageComplete() const override { return false; }
  bool exportsResults() const override;

  void clearFinalOutput() override;
  void recomputeProjection(quillo::cg::Camera& camera) override;
  bool renderForward(IPrydenScene& scene, quillo::cg::Camera& camera) override;
  void renderResultToScreen(const glm::vec4& rectangle) override;
  void updateAmbientOcclusionPass(IPrydenScene& scene) override;
  void prepareExporter(IPrydenScene& scene) override;
  void renderFrame(FrameInfo& frameInfo) override;
  void storeExportResults() override;
  void updateDepthPeel() override;
  // Draws the texture at ImageCacheConfigSettings::selectedTexture of the live texture keys, with
  // the settings' adjustments, into the window (bottom row of the texture at the bottom). An index
  // outside the keys draws nothing and answers true; a key whose handle is gone answers false.
  bool renderImageCacheTexture(const glm::vec2& windowSize, const std::optional<glm::vec4>& viewportArea) override;
  void updateMemoryMonitor() override {}

private:
  PrydenRenderer& m_renderer;
  RenderOutputComposer& m_composer;
  MultiPassRenderExporter& m_exporter;
  ImageResourceManager& m_images;
  RendererFrameHostBindings m_bindings;
  // The scene of the operation in progress.
  std::unique_ptr<RenderSceneView> m_view;
  // The forward path's image of the last operation (render mode 1); empty otherwise.
  std::shared_ptr<RenderBufferHandle> m_forwardResult;
};

}  // namespace pryden
