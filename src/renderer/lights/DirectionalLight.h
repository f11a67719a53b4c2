#pragma once

#include <array>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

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

  // The volumetric region of a view fitted in the light's space.
  struct VolumetricFit {
    quillo::cg::BoundingBox lightSpaceBounds{glm::vec3(0.0f), glm::vec3(1.0f)};
    std::vector<VolumetricCascade> cascades;
    glm::mat4 lightViewMatrix{1.0f};
    glm::mat4 volumetricViewMatrix{1.0f};
    glm::mat4 volumetricProjectionMatrix{1.0f};
    float densityScale = 0.0f;
    float depthExtent = 0.0f;
  };
  // The frame of a view camera that the volumetrics cover.
  struct PerspectiveFrustum {
    float aspect = 1.0f;
    float verticalFov = 0.0f;
  };
  struct OrthographicExtent {
    float height = 0.0f;
    float width = 0.0f;
    float unscaledHeight = 0.0f;
    float unscaledWidth = 0.0f;
  };

  std::int32_t getLightType() const override { return 2; }
  std::string getName() const override { return "DirectionalLight"; }
  // The shadow camera's view becomes the light view (inverse of the light's world matrix); its
  // projections are the cascaded map's.
  void updateShadowCamera(ILightComponent& component, ILightScene& scene, const quillo::cg::Camera& viewCamera) override;
  void renderLighting(const LightingArguments& arguments, ILightComponent& component) override;
  // Fits the light-space region of the view's volumetrics when the light casts volumetric light:
  // the light-space bounds, cascades, light view and density scale here, the volumetric view and
  // projection in the component. overscanPercent applies to the scene's camera only (0 otherwise).
  void updateVolumetricFrustum(ILightComponent& component, const quillo::cg::Camera& viewCamera,
                               const glm::vec2& overscanPercent);

  static PerspectiveFrustum getPerspectiveFrustum(const quillo::cg::Camera& camera, const glm::vec2& overscanPercent);
  static OrthographicExtent getOrthographicExtent(const quillo::cg::Camera& camera, const glm::vec2& overscanPercent);
  // The view's cross-sections at its near plane and at min(volumetric far clip, far), near corners
  // first, in the light's space (V the light's view matrix).
  static std::array<glm::vec3, 8> getCameraFrustumCorners(const quillo::cg::Camera& camera,
                                                          const glm::vec2& overscanPercent, const glm::mat4& V);
  // Stabilised box (texel-snapped x and y of the volumetric grid's cell count per axis), depth,
  // volumetric view and projection, cascades towards the light over the extinction range.
  static VolumetricFit fitVolumetricBounds(const std::array<glm::vec3, 8>& corners, const glm::mat4& V,
                                           float extinctionRange, const glm::uvec2& gridCells);
  // Depth factors of the cascades: range / extent = whole part k plus fraction f gives k cascades
  // of factor 1, and one more of factor f when f > 0.05.
  static std::vector<float> volumetricCascadeFactors(float extinctionRange, float depthExtent);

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
