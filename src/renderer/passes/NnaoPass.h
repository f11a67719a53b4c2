#pragma once

#include <array>
#include <memory>
#include <string>

#include "renderer/common/ShaderMutator.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::gl {
class SamplerState;
class Shader;
}  // namespace quillo::gl

namespace pryden {

class ImageResourceManager;
class RenderBufferPool;
class TextureHandle;

// Neural-network AO in one full-screen pass into a GL_R16F target "AmbientOcclusion" of the render
// size: a small network evaluated on G-buffer attachments 1 (normals) and 2 and the depth, its
// weights in four filter images (layout in NnaoNetwork.h) bound on units 6 to 9. The images are
// taken from the image cache when there, else loaded from the data folder and added to it; a
// missing or damaged image is logged and leaves the pass unavailable, drawing no occlusion (1).
// Render thread only.
class NNAO_Pass : public IAmbientOcclusionPass, public IRenderBufferConsumer {
public:
  static constexpr std::array<const char*, 4> kFilterNames{"data/nnao_f0.tga", "data/nnao_f1.tga",
                                                           "data/nnao_f2.tga", "data/nnao_f3.tga"};

  explicit NNAO_Pass(IRenderResultProducer& gbuffer);
  // `filterNames` replaces the four image names (tests).
  NNAO_Pass(IRenderResultProducer& gbuffer, RenderBufferPool& pool, ImageResourceManager& images,
            const std::array<std::string, 4>& filterNames);
  ~NNAO_Pass() override;

  std::string getName() const override { return "NNAO-Pass"; }
  void registerDebugBuffers(IDebugBufferRegistry& registry) override;
  void setShaderFeatures(bool reverseZ, bool compressedNormals) override;
  void initialize(unsigned width, unsigned height, SamplerCache& samplerCache) override;
  void resize(unsigned width, unsigned height) override;
  void render(const AmbientOcclusionFrame& frame) override;
  void releaseInputs() override;
  BufferedRenderTarget* getOutputTarget() override { return &m_outputTarget; }
  std::string getOutputName() const override { return "SSAO::NNAO::Occlusion"; }

  // All four filter textures are loaded and valid.
  bool isAvailable() const { return m_isAvailable; }
  const quillo::gl::Shader* getShader() const { return m_shader.get(); }
  const TextureHandle* getFilter(int index) const { return m_filters[static_cast<std::size_t>(index)].get(); }

private:
  void compileShader();
  bool loadFilters();

  BufferedRenderTarget m_outputTarget;
  ColorConsumerHandle m_gbufferColors;
  DepthConsumerHandle m_gbufferDepth;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZMutator;
  std::unique_ptr<CompressedNormalsShaderMutator> m_compressedNormalsMutator;
  std::unique_ptr<quillo::gl::Shader> m_shader;
  std::array<std::shared_ptr<TextureHandle>, 4> m_filters;
  const quillo::gl::SamplerState* m_pointSampler = nullptr;
  ImageResourceManager& m_images;
  std::array<std::string, 4> m_filterNames;
  bool m_isAvailable = false;
  bool m_hasWarnedUnavailable = false;
};

}  // namespace pryden
