#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "gl/MacroDefinitionSet.h"
#include "gl/SamplerState.h"
#include "renderer/passes/AoKernel.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::gl {
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class CompressedNormalsShaderMutator;
class RenderBufferPool;
class ReverseZShaderMutator;

// Hemisphere SSAO: a kernel of points in the normal-oriented hemisphere of each pixel, turned per
// pixel by a tiled 4 x 4 rotation noise, tested against the G-buffer depth, then a two-step
// separable blur weighted by depth and normal similarity.
//
// Reads G-buffer colour attachments 1 (normals), 2 ("LUT") and 4 (positions) and the G-buffer
// depth through its registrations (made at construction, kept for the pass's life, textures
// dropped by releaseInputs). Writes three GL_R16F targets of the render size: "AmbientOcclusion"
// (raw occlusion), "SSAO-PingPong" (vertical blur) and "FinalAO" (horizontal blur, the output that
// the renderer and the multi-pass export read through their own registrations). 1 means no
// occlusion. The G-buffer target and the pool must outlive the pass. Render thread only.
class AmbientOcclusionPass : public IAmbientOcclusionPass, public IRenderBufferConsumer {
public:
  explicit AmbientOcclusionPass(IRenderResultProducer& gbuffer);
  AmbientOcclusionPass(IRenderResultProducer& gbuffer, RenderBufferPool& pool);
  ~AmbientOcclusionPass() override;
  AmbientOcclusionPass(const AmbientOcclusionPass&) = delete;
  AmbientOcclusionPass& operator=(const AmbientOcclusionPass&) = delete;

  std::string getName() const override { return "AmbientOcclusionPass"; }

  void registerDebugBuffers(IDebugBufferRegistry& registry) override;
  void setShaderFeatures(bool reverseZ, bool compressedNormals) override;
  void initialize(unsigned width, unsigned height, SamplerCache& samplerCache) override;
  void resize(unsigned width, unsigned height) override;
  void render(const AmbientOcclusionFrame& frame) override;
  void releaseInputs() override;
  // The AO as a grey RGB8 image of the buffer's size ("ao-blit-brt"); empty for an empty buffer.
  std::shared_ptr<RenderBufferHandle> exportResult(std::shared_ptr<RenderBufferHandle> result) override;
  BufferedRenderTarget* getOutputTarget() override { return &m_finalTarget; }
  std::string getOutputName() const override { return "SSAO::Hemisphere::Final"; }

  BufferedRenderTarget& getOcclusionTarget() { return m_occlusionTarget; }
  BufferedRenderTarget& getPingPongTarget() { return m_pingPongTarget; }
  const std::vector<glm::vec3>& getKernel() const { return m_kernel; }
  const AoKernel::RotationNoise& getNoise() const { return m_noise; }
  const quillo::gl::Texture* getNoiseTexture() const { return m_noiseTexture.get(); }
  const quillo::gl::Shader* getOcclusionShader() const { return m_occlusionShader.get(); }
  const quillo::gl::Shader* getWorldSpaceShader() const { return m_worldSpaceShader.get(); }
  const quillo::gl::Shader* getBlurShader() const { return m_blurShader.get(); }
  const quillo::gl::Shader* getBlitShader() const { return m_blitShader.get(); }
  // The shader the last render drew the occlusion with; null before.
  const quillo::gl::Shader* getLastOcclusionShader() const { return m_lastOcclusionShader; }

  // The GL_R16F format of the three targets.
  static quillo::gl::TextureFormat targetFormat();

private:
  void compileShaders();
  void uploadNoise();
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> renderOcclusion(const AmbientOcclusionFrame& frame);
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> renderBlur(const quillo::gl::Texture* source,
                                                               BufferedRenderTarget& destination,
                                                               float directionX, float directionY);

  RenderBufferPool& m_pool;
  BufferedRenderTarget m_occlusionTarget;
  BufferedRenderTarget m_pingPongTarget;
  BufferedRenderTarget m_finalTarget;
  ColorConsumerHandle m_gbufferColors;
  DepthConsumerHandle m_gbufferDepth;
  std::unique_ptr<quillo::gl::Shader> m_occlusionShader;
  std::unique_ptr<quillo::gl::Shader> m_worldSpaceShader;
  std::unique_ptr<quillo::gl::Shader> m_blurShader;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZMutator;
  std::unique_ptr<CompressedNormalsShaderMutator> m_compressedNormalsMutator;
  std::unique_ptr<quillo::gl::Shader> m_blitShader;
  quillo::gl::MacroDefinitionSet m_blitDefinitions;
  int m_noiseVersion = 0;
  AoKernel::RotationNoise m_noise{};
  std::unique_ptr<quillo::gl::Texture> m_noiseTexture;
  quillo::gl::SamplerStateDesc m_noiseSamplerDesc;
  const quillo::gl::SamplerState* m_noiseSampler = nullptr;
  const quillo::gl::SamplerState* m_linearSampler = nullptr;
  const quillo::gl::SamplerState* m_pointSampler = nullptr;
  int m_kernelVersion = 0;
  std::vector<glm::vec3> m_kernel;
  const quillo::gl::Shader* m_lastOcclusionShader = nullptr;
};

}  // namespace pryden
