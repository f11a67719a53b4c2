#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/cg/SphericalHarmonics.h"

namespace quillo::cg {
class Image;
}
namespace quillo::gl {
class Shader;
}
namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

// The diffuse light of the environment image: nine spherical-harmonic coefficients per colour
// channel, projected on the processor and handed to the lighting shaders as uniforms. Render
// thread only.
class ImageBasedLight : public quillo::cg::SphericalHarmonics {
public:
  // Samples of one projection never exceed this, whatever the render settings ask for.
  static constexpr std::int32_t kMaxSampleCount = 1 << 20;

  // Projects again only when the image's name, the exposure or the sample count changed. A null
  // image only logs. Images are stored bottom row first while the projection reads row 0 as the
  // zenith, so it projects a top-first copy of the rows: the zenith is the picture's top, as in the
  // prefiltered environment.
  void update(const std::shared_ptr<const quillo::cg::Image>& image, const shared::RenderSettings& renderSettings);
  // "u_lambertBRDF", "u_transferFunc_ZHCoeff" and the nine "u_light_SHCoeff<group>_<channel>"
  // vectors: component k of group N and channel c is coefficient 3N + k of channel c.
  void setShaderUniforms(quillo::gl::Shader* shader) const;
  const std::string& getImageName() const { return m_imageName; }
  // How many projections ran; for tests and statistics.
  std::uint64_t getProjectionCount() const { return m_projectionCount; }

private:
  std::string m_imageName;
  std::vector<std::byte> m_topFirstRows;
  std::uint64_t m_projectionCount = 0;
};

}  // namespace pryden
