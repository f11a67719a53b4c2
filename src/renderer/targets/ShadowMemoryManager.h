#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/data/Node.h"
#include "gl/SamplerState.h"
#include "renderer/targets/IRenderToTextureMemoryManager.h"

namespace quillo::gl {
class Shader;
}

namespace pryden {

class IRenderToTextureObject;

// The samplers the lighting shaders read the pool with; owned by the renderer's sampler cache, which
// outlives the pool.
struct ShadowSamplers {
  const quillo::gl::SamplerState* nearestCompare = nullptr;
  const quillo::gl::SamplerState* nearestDepth = nullptr;
  const quillo::gl::SamplerState* linearCompare = nullptr;
  const quillo::gl::SamplerState* linearDepth = nullptr;
};

// Every shadow-map depth layer of the process: seven DEPTH32F texture arrays, one per size from 256
// to 16384, so that lighting shaders see all shadow layers through fourteen fixed units ("uShadowMap"
// element i on unit 13 + 2i, "uShadowMapDepth" element i on 14 + 2i). Taking or giving back layers
// rebuilds the whole array of that size, which loses its contents and marks every owner in it for
// rendering. Created by the renderer's initialization before any scene; render thread only.
class ShadowMemoryManager : public IRenderToTextureMemoryManager, public quillo::data::Singleton<ShadowMemoryManager> {
public:
  static constexpr int kSlotCount = 7;
  static constexpr int kFirstShadowUnit = 13;

  // GL_TEXTURE_2D_ARRAY, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, no mipmaps.
  static quillo::gl::TextureFormat shadowTextureFormat();
  // "DirectionalShadowmapCompareSampler" / "DirectionalShadowmapDepthSampler" when linear, else
  // their nearest forms (same names, nearest filtering), for the renderer's sampler cache.
  static quillo::gl::SamplerStateDesc compareSamplerDesc(bool isLinear);
  static quillo::gl::SamplerStateDesc depthSamplerDesc(bool isLinear);

  explicit ShadowMemoryManager(const ShadowSamplers& samplers);
  ~ShadowMemoryManager() override;

  GLenum getAttachmentType() const override { return GL_DEPTH_ATTACHMENT; }

  // Replaces all of the owner's layers by `count` new ones of `size` (listed in `buffers`, in
  // order, consecutive layers of one array). A refused size leaves the owner without layers, as
  // does a request the GL array layer limit cannot hold (logged).
  void requestBuffers(std::int32_t size, int count, std::vector<RenderToTextureBuffer*>& buffers,
                      IRenderToTextureObject* owner);
  // Gives the layers back (every map's destructor) and rebuilds the arrays they were in.
  void releaseBuffers(std::vector<RenderToTextureBuffer*>& buffers);

  // Binds all seven arrays (the placeholder where a slot has none) with the compare and the depth
  // sampler of the filtering asked for, from `unit` upward; advances `unit` by 14.
  void bindShadowSamplers(quillo::gl::Shader& shader, int& unit, bool isLinear) const;
  // Puts the placeholder with the default sampler on seven units from `unit`; advances it by 7.
  void resetShadowTextureUnits(int& unit) const;

  // Bytes of all arrays; the number of buffers of all slots when asked.
  std::uint64_t getMemoryStatistics(int* bufferCount = nullptr) const;

  const quillo::gl::Texture* getPlaceholder() const { return m_placeholder.get(); }

private:
  void rebuildSlotTexture(int slot);

  std::unique_ptr<quillo::gl::Texture> m_placeholder;
  ShadowSamplers m_samplers;
};

}  // namespace pryden
