#pragma once

#include "renderer/lights/PointBasedLight.h"

namespace pryden {

// A cone of light ("OuterAngle", full angle in radians). Render thread only.
class SpotLight : public PointBasedLight {
public:
  std::int32_t getLightType() const override { return 1; }
  std::string getName() const override { return "SpotLight"; }
  // Perspective whose vertical field of view is "OuterAngle" as it is.
  void updateShadowCamera(ILightComponent& component, ILightScene& scene, const quillo::cg::Camera& viewCamera) override;
  // A map whose lighting mode is 1 draws the light itself (unless an override is given).
  void renderLighting(const LightingArguments& arguments, ILightComponent& component) override;
  // Such a light draws alone.
  std::optional<LightDrawKey> getDrawKey(const LightingArguments& arguments, const ILightComponent& component) override;
  // The cone of "OuterAngle" and the second "Falloff" value as its length, then the maps'.
  void renderDebugShapes(ILightComponent& component, quillo::gl::Shader& debugShader) override;
};

}  // namespace pryden
