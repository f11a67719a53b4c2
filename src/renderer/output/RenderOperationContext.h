#pragma once

#include <cstdint>
#include <memory>

#include "base/data/Uuid.h"
#include "renderer/output/OutputPresenter.h"

namespace quillo::cg {
class Camera;
}

namespace quillo::gl {
class Framebuffer;
class Texture;
}  // namespace quillo::gl

namespace pryden::shared {
struct CameraSettings;
struct RenderSettings;
}  // namespace pryden::shared

namespace pryden {

class IMultiPassRenderer;
class IMultiPassScene;
class RenderBufferHandle;
class RenderOutputComposer;
class SamplerCache;
struct FrameInfo;

// What the output composer reads of the scene being rendered; the scene object implements it.
class ICompositionScene {
public:
  virtual ~ICompositionScene() = default;

  // Something changed since the last frame (the live view must render again).
  virtual bool isChanged() const = 0;
  virtual bool hasActiveOutputRequest() const = 0;
  // The ticket of the render request being served; 0 without one.
  virtual std::uint64_t getRenderTicket() const = 0;
  virtual quillo::data::Uuid getUuid() const = 0;
  // Null when the scene has none.
  virtual const shared::RenderSettings* getRenderSettings() const = 0;
  virtual const shared::CameraSettings* getCameraSettings() const = 0;
  // The scene settings' "RenderTarget" (4: RenderOutput).
  virtual std::int32_t getRenderTarget() const = 0;
  // May be null.
  virtual const quillo::gl::Texture* getGradingLut() const = 0;
  // Marks the lights' shadow and extinction maps for re-rendering.
  virtual void invalidateShadowMaps(bool cameraChanged, bool forceShadows, bool forceExtinction) = 0;
  // The same scene as the multi-pass exporter reads it; may be null.
  virtual const IMultiPassScene* getMultiPassScene() const = 0;
};

// What the output composer and its compositions use of the renderer, which implements it. Render
// thread only.
class ICompositionRenderer {
public:
  virtual ~ICompositionRenderer() = default;

  virtual SamplerCache& getSamplerCache() = 0;
  // Resizes every render target to the render size.
  virtual void resize(int width, int height) = 0;
  // The per-frame preparation before rendering (light buffers, extinction maps).
  virtual void prepareFrame(RenderOutputComposer& composer) = 0;
  // The final colour output of the last rendered frame; empty before one.
  virtual std::shared_ptr<RenderBufferHandle> getOutput() = 0;
  // 0: the final output; another index: that debug buffer's texture (empty when absent).
  virtual std::shared_ptr<RenderBufferHandle> getOutputBuffer(int index) = 0;
  virtual std::shared_ptr<RenderBufferHandle> getSecondOutput() = 0;
  // The selected debug buffer's texture; null when nothing is selected.
  virtual const quillo::gl::Texture* getDebugBufferTexture() = 0;
  virtual void selectDebugBuffer(int index) = 0;
  // Ends the frame's debug-buffer selection (it returns to -1).
  virtual void endDebugBufferFrame() = 0;
  // The framebuffer texture blits go through.
  virtual quillo::gl::Framebuffer& getBlitFramebuffer() = 0;
  virtual void updateLightsForCamera(ICompositionScene& scene, const quillo::cg::Camera& camera) = 0;
  // The request-finished hook; does nothing when none is installed.
  virtual void requestFinished(ICompositionScene& scene) = 0;
  // The renderer as the multi-pass exporter reads it; may be null.
  virtual IMultiPassRenderer* getMultiPassRenderer() = 0;
};

// Which part of the rendered (overscanned) image is the visible output, as fractions of the render
// size.
using OperationClip = PresentClip;

// One engine frame as the composer, its compositions and the presenter see it. Plain record,
// copied into the composer at the start of every operation.
struct RenderOperationContext {
  std::int32_t kind = 0;                // 1 planar, 2 cubic
  std::int32_t equirectRenderMode = 1;  // 0: equirectangular via a cube map, 1: via per-face slices
  std::int32_t faceIndex = -1;          // -1 planar, 0..5 the cube face being rendered
  ICompositionScene* scene = nullptr;   // not owned
  std::int32_t renderWidth = 0;         // overscan included
  std::int32_t renderHeight = 0;
  std::int32_t overscanWidth = 0;       // both borders together
  std::int32_t overscanHeight = 0;
  quillo::cg::Camera* camera = nullptr;      // the engine's camera, re-aimed per cube face
  quillo::cg::Camera* viewCamera = nullptr;  // the camera the renderer renders with
  OperationClip clip;
  FrameInfo* frameInfo = nullptr;         // the engine's record; not owned
  bool exportToFile = false;              // one-shot debug export of the planar result

  // True when the renderer need not render in this frame: no scene or frame record, or an
  // unchanged scene outside the deferred debug mode while frame blending is off or has finished.
  bool canSkipRender() const;

  // The presenter's view of the operation.
  PresentOperation toPresentOperation() const;
};

}  // namespace pryden
