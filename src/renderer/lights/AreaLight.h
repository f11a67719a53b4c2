#pragma once

#include <filesystem>

#include "renderer/lights/PointBasedLight.h"

namespace quillo::gl {
class SamplerState;
class Texture;
}  // namespace quillo::gl

namespace pryden {

// A rectangle of light ("Area" "Size" x along the light's right axis, y along its up axis), lit
// with the point-light shader's variants and shaded with the LTC tables. Render thread only.
class AreaLight : public PointBasedLight {
public:
  std::int32_t getLightType() const override { return 3; }
  std::string getName() const override { return "AreaLight"; }
  // Perspective of 90 degrees (91 for shadow type 7).
  void updateShadowCamera(ILightComponent& component, ILightScene& scene, const quillo::cg::Camera& viewCamera) override;
  void renderLighting(const LightingArguments& arguments, ILightComponent& component) override;
  // The light's rectangle outline, then the maps'.
  void renderDebugShapes(ILightComponent& component, quillo::gl::Shader& debugShader) override;

  // The process-wide LTC texture (64 x 64 x 2 RGBA32F) and its "LTC_Sampler", made once by the
  // renderer's initialization from the committed tables (the data folder's ltc/ggx_ltc.bin unless
  // a file is given). False, logged, when the file is damaged or the GL refuses the texture; the
  // area lights then shade without the tables.
  [[nodiscard]] static bool createLtcData(const std::filesystem::path& file = {});
  static void releaseLtcData();
  // The texture as a 2D array on "uLTC_Data" at the unit with the LTC sampler; nothing before
  // createLtcData.
  static void bindLtcData(quillo::gl::Shader& shader, int unit);
  static const quillo::gl::Texture* getLtcTexture();
  static const quillo::gl::SamplerState* getLtcSampler();
};

}  // namespace pryden
