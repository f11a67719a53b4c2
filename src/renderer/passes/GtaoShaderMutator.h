#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "renderer/common/ShaderMutator.h"

namespace quillo::gl {
class Shader;
}

namespace pryden {

// The reverse-depth mutator of the second GTAO variant, which also tells its shaders how many depth
// layers fit in the texture units left after the G-buffer and noise inputs (units 0 to 2).
class GTAO_ShaderMutator : public ReverseZShaderMutator {
public:
  // `textureUnits` overrides the GL_MAX_TEXTURE_IMAGE_UNITS query (-1 when the query fails).
  explicit GTAO_ShaderMutator(const std::vector<quillo::gl::Shader*>& shaders,
                              std::optional<std::int32_t> textureUnits = std::nullopt);
  // Refreshes "GTAO_MAX_DEPTH_LAYERS" first.
  void setReverseZ(bool isReverseZ);
  // "GTAO_MAX_DEPTH_LAYERS" = texture units - 3 on the shaders; warns when that is 0 or less.
  void setGtaoMaxDepthLayers();
  std::int32_t getMaxDepthLayers() const { return m_textureUnits - 3; }

private:
  std::vector<quillo::gl::Shader*> m_shaders;
  std::int32_t m_textureUnits;
};

}  // namespace pryden
