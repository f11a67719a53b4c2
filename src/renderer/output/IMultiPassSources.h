#pragma once

#include <memory>
#include <vector>

#include "renderer/output/MultiPassTargetTable.h"
#include "scenemodel/RenderTargetId.h"

namespace quillo::gl {
class Texture;
}

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class IRenderResultProducer;
class RenderBufferHandle;

// What the multi-pass exporter reads of the renderer, which implements it. Render thread only.
class IMultiPassRenderer {
public:
  virtual ~IMultiPassRenderer() = default;

  // The final colour output of the last rendered frame; empty before one.
  virtual std::shared_ptr<RenderBufferHandle> getOutput() = 0;
  // The renderer target behind an input ("Light & Shadow", "IndirectLight", "Skybox composite
  // buffer", the AO pass's output target, "GBuffer"); null when the renderer has none.
  virtual IRenderResultProducer* getInputTarget(MultiPassInput input) = 0;
  // The two screen-space reflection targets the exporter may have registered with.
  virtual std::vector<IRenderResultProducer*> getReflectionTargets() = 0;
  // The AO pass's conversion of its output for the export (IAmbientOcclusionPass::exportResult).
  virtual std::shared_ptr<RenderBufferHandle> exportAmbientOcclusion(std::shared_ptr<RenderBufferHandle> result) = 0;
  // The anti-aliasing pass's filtered copy; empty when the renderer has no such pass.
  virtual std::shared_ptr<RenderBufferHandle> applyAntiAliasing(const quillo::gl::Texture& texture) = 0;
};

// What the exporter reads of the scene being rendered.
class IMultiPassScene {
public:
  virtual ~IMultiPassScene() = default;

  virtual bool hasActiveOutputRequest() const = 0;
  // The requested outputs in request order; empty without an active request.
  virtual std::vector<shared::RenderTargetId> getRequestedPasses() const = 0;
  // Null when the scene has none.
  virtual const shared::RenderSettings* getRenderSettings() const = 0;
};

// The output composer's side: takes each exported image.
class IRenderResultReceiver {
public:
  virtual ~IRenderResultReceiver() = default;

  virtual void receiveRenderResult(std::shared_ptr<RenderBufferHandle> result, const shared::RenderTargetId& target) = 0;
};

}  // namespace pryden
