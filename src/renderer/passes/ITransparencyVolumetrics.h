#pragma once

#include <cstdint>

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

class PrydenScene;

// What the transparency pass needs of the volumetric lighting and of the extinction-map passes of
// a frame. The renderer implements it over its participating-media pass and the transparency
// pass's extinction helper, binding the frame's parameters for the froxel projection; without an
// implementation (or while it reports volumetrics off) the pass shades without media. Render
// thread only.
class ITransparencyVolumetrics {
public:
  virtual ~ITransparencyVolumetrics() = default;

  // Volumetric light is on for the scene (enabled volumes, the render settings' switch and
  // clustered culling).
  virtual bool isEnabled(const PrydenScene& scene) const = 0;
  // The accumulated in-scattering (rgb) and transmittance (a) per froxel; null before the first
  // accumulation.
  virtual const quillo::gl::Texture* getScatteringTexture() const = 0;
  virtual float getDepthDistributionFactor() const = 0;
  // Froxels along axis 0, 1 or 2.
  virtual std::uint32_t getClusterSize(std::uint32_t axis) const = 0;
  virtual float getVolumetricFarPlane(const quillo::cg::Camera& camera) const = 0;
  // The clip rectangle of the froxel grid for this frame.
  virtual glm::vec4 getFroxelProjectionParams(const PrydenScene& scene, const quillo::cg::Camera& camera) const = 0;

  // Splits the scene's lights with extinction maps into passes whose maps start at `firstUnit`.
  virtual void prepareExtinction(const PrydenScene& scene, std::int32_t firstUnit) = 0;
  // 0 when no light has an extinction map.
  virtual std::uint32_t getExtinctionPassCount() const = 0;
  // Binds pass `pass` ("extinctionmaps[i]", "uCurrentPass", "uNumExtinguishedLights" and the
  // pass's light ids at the storage binding) on the shader in use.
  virtual void setExtinctionParameters(std::uint32_t pass, quillo::gl::Shader& shader, std::int32_t storageBinding,
                                       const quillo::gl::SamplerState* sampler) = 0;
};

}  // namespace pryden
