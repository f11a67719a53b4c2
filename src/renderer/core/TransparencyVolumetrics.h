#pragma once

#include <cstdint>

#include "renderer/lights/MultiPassExtinctionHelper.h"
#include "renderer/passes/ITransparencyVolumetrics.h"

namespace pryden {

class IVolumetricLightingProvider;
struct RenderOperationContext;

// What the transparency pass sees of the frame's volumetrics: the participating-media pass for
// the scattering and its grid, the current sample's operation for the froxel projection, and the
// transparency's own extinction helper for the lights' extinction-map passes. The provider must
// outlive it; the operation is the caller's and is set per sample. Render thread only.
class TransparencyVolumetrics : public ITransparencyVolumetrics {
public:
  explicit TransparencyVolumetrics(const IVolumetricLightingProvider& provider);

  // The sample's operation (null: none; the froxel projection then covers the whole image).
  void setOperation(const RenderOperationContext* operation) { m_operation = operation; }

  bool isEnabled(const PrydenScene& scene) const override;
  const quillo::gl::Texture* getScatteringTexture() const override;
  float getDepthDistributionFactor() const override;
  std::uint32_t getClusterSize(std::uint32_t axis) const override;
  float getVolumetricFarPlane(const quillo::cg::Camera& camera) const override;
  glm::vec4 getFroxelProjectionParams(const PrydenScene& scene, const quillo::cg::Camera& camera) const override;
  void prepareExtinction(const PrydenScene& scene, std::int32_t firstUnit) override;
  std::uint32_t getExtinctionPassCount() const override;
  void setExtinctionParameters(std::uint32_t pass, quillo::gl::Shader& shader, std::int32_t storageBinding,
                               const quillo::gl::SamplerState* sampler) override;

private:
  const IVolumetricLightingProvider& m_provider;
  const RenderOperationContext* m_operation = nullptr;
  MultiPassExtinctionHelper m_extinction;
};

}  // namespace pryden
