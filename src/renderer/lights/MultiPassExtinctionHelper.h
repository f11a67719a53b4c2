#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "renderer/lights/MultiPassBuffer.h"
#include "renderer/lights/MultiPassContainer.h"

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class IExtinctionmap;
class ILightComponent;
struct HardwareCapabilities;

// Splits the lights that carry extinction maps into passes of a lighting shader that has one
// extinction-map slot ("NUM_EXTINCTION_MAP_SLOTS" 1): one pass per such light, each binding its map
// on the first free texture unit and a storage buffer of its light id (uvec2: upper word, lower
// word), which data/Include/extinction.glsl reads. The caller runs pass 0 to max(1, count) - 1,
// calling setShaderParameters before each draw or dispatch. Owns the pass buffers and an empty
// 4 x 4 x 4 texture bound when a pass has no map; the maps stay their light components'. Render
// thread only.
class MultiPassExtinctionHelper {
public:
  MultiPassExtinctionHelper();
  ~MultiPassExtinctionHelper();
  MultiPassExtinctionHelper(const MultiPassExtinctionHelper&) = delete;
  MultiPassExtinctionHelper& operator=(const MultiPassExtinctionHelper&) = delete;

  // Rebuilds the passes of this frame from the lights (in their order) with "ExtinctionEnabled"
  // and a map. No unit left above firstUnit (of the hardware's fragment texture units): no pass
  // at all, with a warning.
  void prepare(const std::vector<ILightComponent*>& lights, std::int32_t firstUnit, const HardwareCapabilities& hardware);
  // Binds the pass's buffer on the storage binding and its maps as "extinctionmaps[i]" from the
  // first unit (the empty texture when it has none), sets "uCurrentPass" and
  // "uNumExtinguishedLights". An invalid pass binds nothing (warning).
  void setShaderParameters(std::uint32_t pass, quillo::gl::Shader& shader, std::int32_t storageBinding,
                           const quillo::gl::SamplerState* sampler);

  std::size_t getPassCount() const { return m_lightIds.getPassCount(); }
  std::int32_t getFirstTextureUnit() const { return m_firstTextureUnit; }
  const MultiPassBuffer<glm::uvec2>& getLightIds() const { return m_lightIds; }
  const MultiPassContainer<IExtinctionmap*>& getExtinctionMaps() const { return m_extinctionMaps; }
  const quillo::gl::Texture* getEmptyTexture() const { return m_emptyTexture.get(); }

  static glm::uvec2 toIdWords(std::uint64_t id);

private:
  std::int32_t m_firstTextureUnit = 0;
  MultiPassBuffer<glm::uvec2> m_lightIds;
  MultiPassContainer<IExtinctionmap*> m_extinctionMaps;
  std::unique_ptr<quillo::gl::Texture> m_emptyTexture;
};

}  // namespace pryden
