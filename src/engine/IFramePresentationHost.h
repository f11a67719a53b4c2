#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace quillo::cg {
class Camera;
}

namespace pryden {

class IPrydenScene;
struct FrameInfo;

// What the engine's frame presentation drives: the window and user interface, the render API's
// state, the output composer's render operation and the renderer's frame operations. Rectangles
// are (x0, y0, x1, y1) in window pixels. Engine thread only, with the context current.
class IFramePresentationHost {
public:
  virtual ~IFramePresentationHost() = default;

  // Window and user interface.
  virtual void clearWindow() = 0;  // colour (0, 0, 0, 0) and depth of the default framebuffer
  virtual void setViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
  virtual glm::ivec2 getFramebufferSize() const = 0;
  virtual glm::vec2 getWindowSize() const = 0;
  virtual bool hasUserInterface() const = 0;
  // Empty while the user interface does not know its viewport area yet.
  virtual std::optional<glm::vec4> getViewportArea() const = 0;
  virtual std::uint64_t getGpuLatency() const = 0;

  // Render API and registry.
  virtual bool hasLiveId() const = 0;
  virtual std::int32_t getRenderMode() const = 0;
  virtual quillo::cg::Camera& getActiveCamera() = 0;
  virtual quillo::cg::Camera& getViewCamera() = 0;

  // The scene.
  // What the window shows: the scene API's secondary scene while the show-secondary flag is set,
  // else its active scene; null when there is none.
  virtual std::shared_ptr<IPrydenScene> getPresentedScene() { return nullptr; }
  virtual glm::ivec2 getViewportImageSize(IPrydenScene& scene) const = 0;  // render settings "Viewport"
  virtual bool hasActiveOutputRequest(IPrydenScene& scene) const = 0;
  virtual bool isVolumetricLiveBlendEnabled(IPrydenScene& scene) const = 0;
  virtual bool isSpherical(IPrydenScene& scene) const = 0;  // the scene camera's "Spherical" "Enabled"
  virtual void renderCustom(IPrydenScene& scene, FrameInfo& frameInfo, quillo::cg::Camera& camera) = 0;
  virtual void onFrameFinished(IPrydenScene& scene) = 0;

  // The output composer's render operation: kind 1 planar, 2 cubic; face -1 planar, 0 to 5 cubic.
  virtual void beginOperation(std::int32_t kind, IPrydenScene& scene, quillo::cg::Camera& camera,
                              FrameInfo& frameInfo) = 0;
  virtual void selectFace(std::int32_t face) = 0;
  virtual void finishFace() = 0;
  // True when the operation handed back an image to show in the window (the forward path's).
  virtual bool completeOperation(const glm::vec4& destination) = 0;
  virtual bool isImageComplete() const = 0;
  virtual bool exportsResults() const = 0;

  // The renderer.
  virtual void clearFinalOutput() = 0;
  virtual void recomputeProjection(quillo::cg::Camera& camera) = 0;
  // False for an empty scene (nothing to show).
  virtual bool renderForward(IPrydenScene& scene, quillo::cg::Camera& camera) = 0;
  // Draws the operation's result (or the cached texture) into the window rectangle.
  virtual void renderResultToScreen(const glm::vec4& rectangle) = 0;
  virtual void updateAmbientOcclusionPass(IPrydenScene& scene) = 0;
  virtual void prepareExporter(IPrydenScene& scene) = 0;
  virtual void renderFrame(FrameInfo& frameInfo) = 0;
  virtual void storeExportResults() = 0;
  virtual void updateDepthPeel() = 0;
  // Render mode 0: the image cache's selected texture; false (and logged by the caller) when its
  // handle is missing.
  virtual bool renderImageCacheTexture(const glm::vec2& windowSize, const std::optional<glm::vec4>& viewportArea) = 0;
  virtual void updateMemoryMonitor() = 0;
};

}  // namespace pryden
