// The output colour profile and the user's colour correction, shared by the export colour tuner
// ("data/ApplyColorCorrections.fs") and the window presenter ("data/OutputPresenter.fs").
//
// Profiles (uOutputColorProfile): 0 the output default and 1 sRGB (the piecewise sRGB transfer
// function), 2 linear (unchanged), 3 a custom display gamma (c^(1 / uGamma)). The correction runs
// on the encoded, display-referred values, where the user judges it: brightness adds, contrast
// scales about mid-grey by (1 + contrast), saturation (already 1 + the setting) mixes with the
// Rec. 709 luma, gamma applies c^(1 / gamma), the channel view masks red, green and blue (a single
// channel is shown as grey), invert takes 1 - c; the grading LUT (2D: N x N slices side by side,
// N x N^2 texels; 3D: N^3) maps the result, and the blend factor mixes the corrected colour with
// the uncorrected one.

#include "data/Include/outputprofile.glsl"

struct ColorCorrection {
  int enable;
  float blendFactor;
  float saturation;
  float brightness;
  float contrast;
  float gamma;
  float useRedChannel;
  float useGreenChannel;
  float useBlueChannel;
  int invert;
  float uUseColorGradingLut;
};

uniform ColorCorrection uColorCorr;
layout(binding = 1) uniform sampler2D uColorGradingLut;
layout(binding = 2) uniform sampler3D uColorGradingCubeLut;
uniform float uColorGradingLutWidth;

vec3 sampleGradingLut2d(vec3 c) {
  float width = max(uColorGradingLutWidth, 1.0);
  float n = max(floor(sqrt(width) + 0.5), 2.0);  // slices of n x n texels, n slices wide
  c = clamp(c, 0.0, 1.0);
  float slice = c.b * (n - 1.0);
  float s0 = floor(slice);
  float s1 = min(s0 + 1.0, n - 1.0);
  // Texel centres inside each slice, so the linear filter never bleeds into the neighbour.
  float u = (c.r * (n - 1.0) + 0.5) / width;
  float v = (c.g * (n - 1.0) + 0.5) / n;
  vec3 a = texture(uColorGradingLut, vec2(u + s0 * n / width, v)).rgb;
  vec3 b = texture(uColorGradingLut, vec2(u + s1 * n / width, v)).rgb;
  return mix(a, b, slice - s0);
}

vec3 sampleGradingLut3d(vec3 c) {
  float n = max(uColorGradingLutWidth, 2.0);
  return texture(uColorGradingCubeLut, clamp(c, 0.0, 1.0) * ((n - 1.0) / n) + 0.5 / n).rgb;
}

vec3 applyColorCorrection(vec3 c) {
  if (uColorCorr.enable == 0) {
    return c;
  }
  vec3 corrected = c + uColorCorr.brightness;
  corrected = (corrected - 0.5) * (1.0 + uColorCorr.contrast) + 0.5;
  float luma = dot(corrected, vec3(0.2126, 0.7152, 0.0722));
  corrected = mix(vec3(luma), corrected, uColorCorr.saturation);
  corrected = pow(max(corrected, vec3(0.0)), vec3(1.0 / max(uColorCorr.gamma, 1e-4)));
  vec3 mask = vec3(uColorCorr.useRedChannel, uColorCorr.useGreenChannel, uColorCorr.useBlueChannel);
  float shown = mask.r + mask.g + mask.b;
  if (shown > 0.5 && shown < 1.5) {
    corrected = vec3(dot(corrected, mask));  // one channel alone reads as grey
  } else {
    corrected *= mask;
  }
  if (uColorCorr.invert != 0) {
    corrected = 1.0 - corrected;
  }
  if (uColorCorr.uUseColorGradingLut > 1.5) {
    corrected = sampleGradingLut3d(corrected);
  } else if (uColorCorr.uUseColorGradingLut > 0.5) {
    corrected = sampleGradingLut2d(corrected);
  }
  return mix(c, corrected, uColorCorr.blendFactor);
}
