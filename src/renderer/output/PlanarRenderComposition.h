#pragma once

#include "renderer/output/RenderOutputComposer.h"

namespace pryden::shared {
struct ViewportSettings;
}

namespace pryden {

// The render size of an operation and the part of it that is the visible output.
struct PlanarRenderSize {
  std::int32_t renderWidth = 0;
  std::int32_t renderHeight = 0;
  std::int32_t overscanWidth = 0;
  std::int32_t overscanHeight = 0;
  OperationClip clip;
};

// The composition of ordinary cameras, rendered once per frame: sizes the renderer for the output
// plus overscan, crops the overscan on read-back and presentation, stores exported results as they
// come and presents the finished image, a debug buffer or a multi-pass view. Holds no GPU
// resources.
class PlanarRenderComposition : public IRenderCompositionHandler {
public:
  // The viewport grown by its overscan percentages, and the clip that recovers the viewport.
  static PlanarRenderSize computeRenderSize(const shared::ViewportSettings& viewport);

  std::int32_t getKind() const override { return 1; }
  void beginRenderOperation(RenderOutputComposer& composer) override;
  void receiveMultiPassResult(RenderOutputComposer& composer, std::shared_ptr<RenderBufferHandle> result,
                              const shared::RenderTargetId& target) override;
  void renderOperationComplete(RenderOutputComposer& composer, const OutputRectangle& rectangle) override;
  CompositionResult getResultBuffer(RenderOutputComposer& composer) override;

  // The path of the last debug export (empty when none was written).
  const std::string& getLastExportPath() const { return m_lastExportPath; }

private:
  std::string m_lastExportPath;
};

}  // namespace pryden
