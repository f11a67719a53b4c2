#pragma once

#include <cstdint>
#include <string>

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

// The output colour profile and gamma an image is presented or exported with. Profiles: 0 the
// output default (sRGB), 1 sRGB, 2 linear (values unchanged), 3 a custom gamma.
struct OutputProfile {
  std::int32_t colorProfile = 2;
  float gamma = 1.0f;
};

// The user's colour correction of the render settings ("ColorCorrection"), in stored order.
struct ColorCorrection {
  bool enable = false;
  float blendFactor = 1.0f;
  float saturation = 0.0f;
  float brightness = 0.0f;
  float contrast = 0.0f;
  float gamma = 1.0f;
  bool viewRed = true;
  bool viewBlue = true;
  bool viewGreen = true;
  bool viewInvert = false;
  std::int32_t curveExchangeFormat = 0;
  // The curve LUT's "Href": empty when no LUT is named.
  std::string curveLutHref;

  static ColorCorrection fromRenderSettings(const shared::RenderSettings& settings);
};

}  // namespace pryden
