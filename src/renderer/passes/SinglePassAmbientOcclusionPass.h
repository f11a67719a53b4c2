#pragma once

#include <memory>
#include <string>

#include "renderer/common/ShaderMutator.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::cg {
class Camera;
}

namespace quillo::gl {
class SamplerState;
class Shader;
}  // namespace quillo::gl

namespace pryden {

class RenderBufferPool;

namespace shared {
struct RenderSettings;
}

// What the AO passes drawn in one full-screen pass (GTAO_PassV1, NNAO_Pass) share: a GL_R16F target
// "AmbientOcclusion" of the render size, G-buffer attachments 1 (normals) and 2 and the depth
// registered as inputs, one shader with its reverse-depth and compressed-normals mutators, and the
// point sampler. Render thread only.
class SinglePassAmbientOcclusionPass : public IAmbientOcclusionPass, public IRenderBufferConsumer {
public:
  ~SinglePassAmbientOcclusionPass() override;

  void setShaderFeatures(bool reverseZ, bool compressedNormals) override;
  void resize(unsigned width, unsigned height) override;
  void releaseInputs() override;
  BufferedRenderTarget* getOutputTarget() override { return &m_outputTarget; }

  const quillo::gl::Shader* getShader() const { return m_shader.get(); }

protected:
  // `tag` names the pass in its log lines ("GTAO", "NNAO"); a literal.
  SinglePassAmbientOcclusionPass(IRenderResultProducer& gbuffer, RenderBufferPool& pool, const char* tag);

  // Sets up the output target (a failure is logged), creates the shader from data/fullscreen.vs
  // and `fragmentFile` with its mutators, builds it and takes the point sampler.
  void initializeSinglePass(unsigned width, unsigned height, SamplerCache& samplerCache, const std::string& shaderName,
                            const std::string& fragmentFile);
  // Rebuilds the shader; one that does not build is logged and the last good program kept.
  void compileShader();
  // The inputs every single-pass AO shader reads, on the shader in use (see ao_detail).
  void setSinglePassInputs(const quillo::cg::Camera& camera, const shared::RenderSettings& settings);

  BufferedRenderTarget m_outputTarget;
  std::unique_ptr<quillo::gl::Shader> m_shader;
  const quillo::gl::SamplerState* m_pointSampler = nullptr;

private:
  const char* m_tag;
  ColorConsumerHandle m_gbufferColors;
  DepthConsumerHandle m_gbufferDepth;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZMutator;
  std::unique_ptr<CompressedNormalsShaderMutator> m_compressedNormalsMutator;
};

}  // namespace pryden
