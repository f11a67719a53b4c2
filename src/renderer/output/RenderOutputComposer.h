#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/data/Stopwatch.h"
#include "gl/Framebuffer.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/output/RenderOutputColorTuner.h"
#include "scenemodel/RenderTargetId.h"

namespace quillo::cg {
class Image;
}

namespace pryden::shared {
class RenderRequestBroker;
}

namespace pryden {

class MultiPassRenderExporter;
class OutputPresenter;
class PlanarRenderComposition;
class CubicRenderComposition;
struct RenderDebugSettings;
class TextureHandle;

// The buffer a composition shows: the finished image or a developer debug buffer.
struct CompositionResult {
  bool isFinalImage = false;
  std::shared_ptr<RenderBufferHandle> buffer;
};

// One way of turning the frames of an operation into output (planar or cubic).
class IRenderCompositionHandler {
public:
  virtual ~IRenderCompositionHandler() = default;

  virtual std::int32_t getKind() const = 0;
  virtual void reloadShaders() {}
  virtual void releaseResources() {}
  virtual void beginRenderOperation(RenderOutputComposer& composer) = 0;
  virtual void beginSceneRender(RenderOutputComposer& composer) { (void)composer; }
  virtual void receiveMultiPassResult(RenderOutputComposer& composer, std::shared_ptr<RenderBufferHandle> result,
                                      const shared::RenderTargetId& target) = 0;
  virtual void sceneRenderFinished(RenderOutputComposer& composer) { (void)composer; }
  virtual void renderOperationComplete(RenderOutputComposer& composer, const OutputRectangle& rectangle) = 0;
  virtual CompositionResult getResultBuffer(RenderOutputComposer& composer) = 0;
};

// Reads textures back into images. Owns its read framebuffer. Render thread only.
class TextureDownloader {
public:
  // Bits per channel a read-back may use; 0 stands for 32.
  static bool isSupportedBitDepth(std::uint64_t bits);

  // Reads a rectangle of the framebuffer bound for reading as rows packed without padding (pack
  // alignment 1 for the call; the caller's pixel-store state and pack buffer are restored). Writes
  // at most `capacity` bytes; false when the rectangle does not fit into them.
  static bool readPixels(int x, int y, int width, int height, std::uint8_t channels, std::uint32_t bits,
                         void* destination, std::uint64_t capacity);

  void create() { m_framebuffer.create(); }
  void destroy() { m_framebuffer.destroy(); }
  // The texture's level 0 (cropped by the clip when it is enabled) as an image of `channels`
  // channels of `bits` bits (8 unsigned, 16 unsigned, 32 float). Null for a null texture, an
  // unsupported depth or channel count, or an empty region.
  std::unique_ptr<quillo::cg::Image> download(const quillo::gl::Texture* texture, std::uint32_t bits,
                                              std::uint8_t channels, const OperationClip& clip);

private:
  quillo::gl::Framebuffer m_framebuffer;
};

// Turns what the renderer draws in one engine frame into output: picks the planar or the cubic
// composition for the operation, forwards each step of the frame to it, and reads composed images
// back into render compositions of the request being served. One per engine; render thread only.
class RenderOutputComposer {
public:
  using ResultCallback = std::function<void(std::shared_ptr<RenderBufferHandle> result,
                                            std::shared_ptr<RenderBufferHandle> second,
                                            const RenderOperationContext& operation)>;
  // The largest image side a stored composition may have.
  static constexpr std::int32_t kMaxImageSide = 16384;
  static constexpr std::int32_t kDefaultGracePeriod = 1000;

  // The clock drives the frame-blend timer (tests pass their own).
  explicit RenderOutputComposer(quillo::data::NanosecondClock clock = {});
  ~RenderOutputComposer();
  RenderOutputComposer(const RenderOutputComposer&) = delete;
  RenderOutputComposer& operator=(const RenderOutputComposer&) = delete;

  // Stores the pointers (none owned; the debug settings may be null, then the composer's own are
  // used), initialises the colour tuner, the read-back framebuffer, the test texture and both
  // compositions.
  void setupCompositions(ICompositionRenderer* renderer, shared::RenderRequestBroker* broker,
                         MultiPassRenderExporter* exporter, OutputPresenter* presenter,
                         RenderDebugSettings* debugSettings = nullptr);
  void reloadShaders();
  void release();

  // The frame sequence.
  void beginRenderOperation(const RenderOperationContext& context);
  void beginSceneRender(std::int32_t faceIndex);
  void receiveMultiPassResult(std::shared_ptr<RenderBufferHandle> result, const shared::RenderTargetId& target);
  void sceneRenderFinished();
  void completeRenderOperation(const OutputRectangle& rectangle);

  // Reads the result back (black image of the viewport size when it is empty) and stores it with
  // the broker for the scene's request.
  void downloadAndStoreRenderComposition(std::shared_ptr<RenderBufferHandle> result,
                                         const shared::RenderTargetId& target);
  void storeTexture(const quillo::gl::Texture* texture, const shared::RenderTargetId& target);
  // Debug export of the texture into the user's private folder; returns the path written, empty on
  // failure.
  std::string exportTextureToFile(const quillo::gl::Texture* texture, const OperationClip& clip);

  // The render-result grace period: how long (milliseconds) the scene must stay unchanged before
  // the presenter starts merging successive frames; kDefaultGracePeriod at construction.
  std::int32_t getGracePeriod() const { return m_blendTimer.getInterval(); }
  // False (logged, the period kept) for a negative period.
  [[nodiscard]] bool setGracePeriod(std::int32_t milliseconds);

  // The multi-pass target bit the developer's export view shows: 1 << selectedExport when that index
  // names a target, else 1 (beauty).
  std::uint32_t selectedExportMask() const;

  RenderOperationContext& getOperation() { return m_operation; }
  const RenderOperationContext& getOperation() const { return m_operation; }
  ICompositionRenderer* getRenderer() const { return m_renderer; }
  MultiPassRenderExporter* getExporter() const { return m_exporter; }
  OutputPresenter* getPresenter() const { return m_presenter; }
  shared::RenderRequestBroker* getBroker() const { return m_broker; }
  RenderDebugSettings& getDebugSettings() { return *m_debugSettings; }
  // Null when "data/UV_Grid_Lrg.jpg" could not be loaded.
  quillo::gl::Texture* getTestTexture() const;
  IRenderCompositionHandler* getCurrentHandler() const { return m_currentHandler; }
  PlanarRenderComposition* getPlanar() const { return m_planar.get(); }
  CubicRenderComposition* getCubic() const { return m_cubic.get(); }
  TextureDownloader& getDownloader() { return m_downloader; }
  void setResultCallback(ResultCallback callback) { m_resultCallback = std::move(callback); }
  const ResultCallback& getResultCallback() const { return m_resultCallback; }

private:
  void updateBlendIndex();

  ResultCallback m_resultCallback;
  RenderOperationContext m_operation;
  ICompositionRenderer* m_renderer = nullptr;
  shared::RenderRequestBroker* m_broker = nullptr;
  MultiPassRenderExporter* m_exporter = nullptr;
  OutputPresenter* m_presenter = nullptr;
  RenderDebugSettings* m_debugSettings = nullptr;
  std::unique_ptr<RenderDebugSettings> m_ownDebugSettings;
  IRenderCompositionHandler* m_currentHandler = nullptr;
  std::unique_ptr<PlanarRenderComposition> m_planar;
  std::unique_ptr<CubicRenderComposition> m_cubic;
  RenderOutputColorTuner m_colorTuner;
  TextureDownloader m_downloader;
  std::shared_ptr<TextureHandle> m_testTexture;
  quillo::data::IntervalTimer m_blendTimer;
};

}  // namespace pryden
