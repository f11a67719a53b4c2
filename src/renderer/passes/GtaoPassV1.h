#pragma once

#include <string>

#include "renderer/passes/SinglePassAmbientOcclusionPass.h"

namespace pryden {

class RenderBufferPool;

// Ground-truth AO in one full-screen pass against the G-buffer depth, into a GL_R16F target
// "AmbientOcclusion" of the render size. Reads G-buffer attachments 1 (normals) and 2 and the
// depth. Render thread only.
class GTAO_PassV1 : public SinglePassAmbientOcclusionPass {
public:
  explicit GTAO_PassV1(IRenderResultProducer& gbuffer);
  GTAO_PassV1(IRenderResultProducer& gbuffer, RenderBufferPool& pool);

  std::string getName() const override { return "GTAO-Pass"; }
  void registerDebugBuffers(IDebugBufferRegistry& registry) override;
  void initialize(unsigned width, unsigned height, SamplerCache& samplerCache) override;
  void render(const AmbientOcclusionFrame& frame) override;
  std::string getOutputName() const override { return "SSAO::GTAO::Occlusion"; }
};

}  // namespace pryden
