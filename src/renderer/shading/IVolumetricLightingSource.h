#pragma once

#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

// What the shading passes read of the participating media for one frame (the media pass answers
// it through the renderer): its froxel grid, the scattering texture (per froxel the in-scattered
// light in rgb and the transmittance in a, see data/Include/froxels.glsl) and the passes into which
// the lights' extinction maps are split. Render thread only.
class IVolumetricLightingSource {
public:
  virtual ~IVolumetricLightingSource() = default;

  // The media are on for the frame's scene; when false nothing else is asked.
  virtual bool isEnabled() const = 0;
  virtual glm::uvec3 getClusterSize() const = 0;
  // The far end of the froxel grid for the camera.
  virtual float getVolumetricFarPlane(const quillo::cg::Camera& camera) const = 0;
  virtual float getDepthDistributionFactor() const = 0;
  // The grid's window rectangle (x0, y0, width, height) as fractions of the image.
  virtual glm::vec4 getFroxelProjectionParameters(const quillo::cg::Camera& camera) const = 0;
  // Null before the media ran.
  virtual const quillo::gl::Texture* getScatteringTexture() const = 0;
  // Extinction-map passes of the lights (0 without any).
  virtual std::int32_t getExtinctionPassCount() const = 0;
  // Sets one pass's extinction maps on the shader in use, the pass's storage buffer on binding 4,
  // textures from `firstUnit` with the sampler.
  virtual void setExtinctionPassParameters(quillo::gl::Shader& shader, std::int32_t pass, std::int32_t firstUnit,
                                           const quillo::gl::SamplerState* sampler) = 0;
};

}  // namespace pryden
