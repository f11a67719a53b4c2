#pragma once

#include <cstdint>

#include <glm/vec4.hpp>

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class Texture;
}

namespace pryden {

class IMediaScene;
struct RenderOperationContext;

// Read access to the volumetric lighting of a scene, for the passes that apply it (lighting,
// skybox, transparency). When isEnabled holds they set "uVolumetricsClusterSize" (getClusterSize of
// axes 0 to 2), "uVolumetricsRange" (getVolumetricFarPlane), "uVolumetricsDepthDistributionFactor",
// "uClipRect" (getFroxelProjectionParams) and bind getScatteringTexture as "uScatteringTexture";
// data/Include/froxels.glsl gives the grid and applyVolumetricScattering. Render thread only.
class IVolumetricLightingProvider {
public:
  virtual ~IVolumetricLightingProvider() = default;

  // The scene lists an enabled volume, its render settings switch volumetrics on and clustered
  // shading is enabled.
  virtual bool isEnabled(const IMediaScene& scene) const = 0;
  // rgb in-scattered radiance, a transmittance; null before the first grid exists.
  virtual const quillo::gl::Texture* getScatteringTexture() const = 0;
  virtual float getDepthDistributionFactor() const = 0;
  virtual std::uint32_t getClusterSize(std::uint32_t axis) const = 0;
  // The camera's volumetric far clip clamped between its near plane and the larger of its far plane
  // and near + 0.01.
  virtual float getVolumetricFarPlane(const quillo::cg::Camera& camera) const = 0;
  virtual glm::vec4 getFroxelProjectionParams(const RenderOperationContext& context, const IMediaScene& scene,
                                              const quillo::cg::Camera& camera) const = 0;
};

}  // namespace pryden
