/*
 * Copies the stored colour correction field by field into a plain value, without clamping or
 * converting anything. The curve LUT is carried only as its reference string, which the result
 * owns, so the value stays usable after the settings are gone.
 */
#include "renderer/output/ColorCorrection.h"

#include "scenemodel/RenderSettings.h"

namespace pryden {

ColorCorrection ColorCorrection::fromRenderSettings(const shared::RenderSettings& settings) {
  ColorCorrection correction;
  correction.enable = settings.colorCorrectionEnabled;
  correction.blendFactor = settings.colorCorrectionBlendFactor;
  correction.saturation = settings.colorCorrectionSaturation;
  correction.brightness = settings.colorCorrectionBrightness;
  correction.contrast = settings.colorCorrectionContrast;
  correction.gamma = settings.colorCorrectionGamma;
  correction.viewRed = settings.viewRed;
  correction.viewBlue = settings.viewBlue;
  correction.viewGreen = settings.viewGreen;
  correction.viewInvert = settings.viewInvert;
  correction.curveExchangeFormat = settings.curveExchangeFormat;
  correction.curveLutHref = settings.curveLut.Href;
  return correction;
}

}  // namespace pryden
