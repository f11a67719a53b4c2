#pragma once

#include <array>
#include <memory>
#include <string>

#include "renderer/passes/SinglePassAmbientOcclusionPass.h"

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
class NNAO_Pass : public SinglePassAmbientOcclusionPass {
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
  void initialize(unsigned width, unsigned height, SamplerCache& samplerCache) override;
  void render(const AmbientOcclusionFrame& frame) override;
  std::string getOutputName() const override { return "SSAO::NNAO::Occlusion"; }

  // All four filter textures are loaded and valid.
  bool isAvailable() const { return m_isAvailable; }
  const TextureHandle* getFilter(int index) const { return m_filters[static_cast<std::size_t>(index)].get(); }

private:
  bool loadFilters();

  std::array<std::shared_ptr<TextureHandle>, 4> m_filters;
  ImageResourceManager& m_images;
  std::array<std::string, 4> m_filterNames;
  bool m_isAvailable = false;
  bool m_hasWarnedUnavailable = false;
};

}  // namespace pryden
