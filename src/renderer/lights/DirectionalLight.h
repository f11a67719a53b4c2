#pragma once

#include <vector>

#include <glm/mat4x4.hpp>

#include "base/cg/BoundingBox.h"
#include "renderer/lights/LightModel.h"

namespace pryden {

// Light from one direction, shadowed by cascaded maps that place their own projections. The
// volumetric light-space fit is held here for the directional extinction map and the GPU records.
// Render thread only.
class DirectionalLight : public LightModel {
public:
  struct VolumetricCascade {
    glm::mat4 viewMatrix{1.0f};
    quillo::cg::BoundingBox lightSpaceBox{glm::vec3(0.0f), glm::vec3(1.0f)};
  };

  std::int32_t getLightType() const override { return 2; }
  std::string getName() const override { return "DirectionalLight"; }
  // The shadow camera's view becomes the light view (inverse of the light's world matrix); its
  // projections are the cascaded map's.
  void updateShadowCamera(ILightComponent& component, ILightScene& scene, const quillo::cg::Camera& viewCamera) override;
  void renderLighting(const LightingArguments& arguments, ILightComponent& component) override;
  // Only the maps' shapes.
  void renderDebugShapes(ILightComponent& component, quillo::gl::Shader& debugShader) override;

  const quillo::cg::BoundingBox& getLightSpaceBounds() const { return m_lightSpaceBounds; }
  const glm::mat4& getLightViewMatrix() const { return m_lightViewMatrix; }
  const std::vector<VolumetricCascade>& getVolumetricCascades() const { return m_volumetricCascades; }
  float getInfiniteVolumeDensityScale() const { return m_densityScale; }
  bool isStabilized() const { return m_isStabilized; }

private:
  void renderWithoutShadows(const LightingArguments& arguments, ILightComponent& component, quillo::gl::Shader* shader);
  void renderWithShadows(const LightingArguments& arguments, ILightComponent& component, quillo::gl::Shader* shader);

  quillo::cg::BoundingBox m_lightSpaceBounds{glm::vec3(0.0f), glm::vec3(1.0f)};
  glm::mat4 m_lightViewMatrix{0.0f};
  std::vector<VolumetricCascade> m_volumetricCascades;
  float m_densityScale = 0.0f;
  bool m_isStabilized = true;
};

}  // namespace pryden
