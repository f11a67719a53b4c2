#pragma once

#include "renderer/lights/PointBasedLight.h"

namespace pryden {

// An omnidirectional light at a point. Render thread only.
class PointLight : public PointBasedLight {
public:
  std::int32_t getLightType() const override { return 0; }
  std::string getName() const override { return "PointLight"; }
  // Perspective of 90 degrees (91 for shadow type 7, whose filter reads past the face edges); the
  // component's volumetric projection becomes the box of half size "ExtinctionShadowRange".
  void updateShadowCamera(ILightComponent& component, ILightScene& scene, const quillo::cg::Camera& viewCamera) override;
  void renderLighting(const LightingArguments& arguments, ILightComponent& component) override;
  // The extinction range box with lines to its corners while extinction is on, then the maps'.
  void renderDebugShapes(ILightComponent& component, quillo::gl::Shader& debugShader) override;
};

}  // namespace pryden
