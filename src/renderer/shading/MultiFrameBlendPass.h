#pragma once

#include <memory>
#include <string>

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class BufferedRenderTarget;
class RenderBufferHandle;
class SamplerCache;

// Adds each super-sample's finished image, weighted, into the accumulation target ("AdditiveBlend")
// by fixed-function additive blending, so the target holds the average after the last sample.
// Owns the "Multi-Frame Blend Shader" it draws with and the unpremultiply and transparency blend
// shaders it builds and reloads beside it. The frame clears the target once before the first sample
// and keeps its attachment 0 retained until after the last one; blend never clears. The samplers
// belong to the sampler cache, which must outlive the pass. Render thread only.
class MultiFrameBlendPass {
public:
  MultiFrameBlendPass();
  ~MultiFrameBlendPass();
  MultiFrameBlendPass(const MultiFrameBlendPass&) = delete;
  MultiFrameBlendPass& operator=(const MultiFrameBlendPass&) = delete;

  // Creates and builds the three shaders and takes the linear and nearest samplers.
  void loadShaders(SamplerCache& samplers);
  void reloadShaders();

  // Draws weight * input into colour attachment 0 of the target (blend ONE, ONE) and returns that
  // attachment. The alpha inputs may be null (texture 0, read as zero). Blending is off afterwards.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> blend(const quillo::gl::Texture* input,
                                                          const quillo::gl::Texture* solidAlpha,
                                                          const quillo::gl::Texture* transparentAlpha, float weight,
                                                          BufferedRenderTarget& target);

  // 1 / the number of samples actually rendered with super-sampling, else 1. A count below 1
  // counts as one sample.
  static float sampleWeight(bool isSuperSampling, int sampleCount);
  // The debug-group label that closes a sample.
  static std::string finishLabel(bool isSuperSampling, int sampleIndex);

  quillo::gl::Shader* getBlendShader() const { return m_blendShader.get(); }
  quillo::gl::Shader* getUnpremultiplyShader() const { return m_unpremultiplyShader.get(); }
  quillo::gl::Shader* getTransparencyBlendShader() const { return m_transparencyBlendShader.get(); }

private:
  std::unique_ptr<quillo::gl::Shader> m_blendShader;
  std::unique_ptr<quillo::gl::Shader> m_unpremultiplyShader;
  std::unique_ptr<quillo::gl::Shader> m_transparencyBlendShader;
  const quillo::gl::SamplerState* m_linearSampler = nullptr;
  const quillo::gl::SamplerState* m_nearestSampler = nullptr;
};

}  // namespace pryden
