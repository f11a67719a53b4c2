#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "renderer/output/IMultiPassSources.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace pryden {

class RenderBufferPool;

// Turns the renderer's intermediate targets into one image per requested multi-pass target after a
// frame of a render request, and hands each to the output composer. Before the frame it registers
// as consumer of the targets the requested exports read (the registrations stay until
// releaseInputs, so the targets publish into its handles during the frame). Render thread only;
// the renderer's targets must outlive the registrations.
class MultiPassRenderExporter : public IRenderBufferConsumer {
public:
  MultiPassRenderExporter();
  explicit MultiPassRenderExporter(RenderBufferPool& pool);
  ~MultiPassRenderExporter() override;
  MultiPassRenderExporter(const MultiPassRenderExporter&) = delete;
  MultiPassRenderExporter& operator=(const MultiPassRenderExporter&) = delete;

  std::string getName() const override { return "MultiPassRenderExporter"; }

  // Runs the prepare step of each requested target when the scene has an active request.
  void prepareExports(IMultiPassRenderer* renderer, const IMultiPassScene* scene);
  // The prepare step of one target; nothing for a value without a row.
  void prepareTarget(IMultiPassRenderer& renderer, std::int32_t bit);
  // The image of one target; empty for a target without a row or without its inputs.
  std::shared_ptr<RenderBufferHandle> exportTarget(IMultiPassRenderer& renderer, const IMultiPassScene& scene,
                                                   const shared::RenderTargetId& target);
  // Exports every requested target in request order and hands the non-empty ones to the receiver;
  // a failed one is logged (WARNING "ERROR exporting " and the target's text).
  void storeRenderResults(IRenderResultReceiver& receiver, IMultiPassRenderer* renderer, const IMultiPassScene* scene);
  std::optional<std::uint8_t> getChannelCount(std::int32_t bit) const { return multiPassChannelCount(bit); }
  // Drops every held texture, then unregisters from the renderer's targets.
  void releaseInputs(IMultiPassRenderer& renderer);
  void unregisterFromRenderer(IMultiPassRenderer& renderer);

  BufferedRenderTarget& getExportTarget() { return m_exportTarget; }

private:
  std::shared_ptr<RenderBufferHandle> exportAmbientOcclusion(IMultiPassRenderer& renderer);

  BufferedRenderTarget m_exportTarget;
  ColorConsumerHandle m_gbufferColors;
  DepthConsumerHandle m_gbufferDepth;
  ColorConsumerHandle m_light;
  ColorConsumerHandle m_background;
  ColorConsumerHandle m_ambientOcclusion;
  ColorConsumerHandle m_indirectLight;
};

}  // namespace pryden
