// What the four tone-mapping shaders ("data/ToneMapping/*TonemapGamma.fs") share. Each defines
// `float tonemapOperator(float n)`, the curve from normalised scene value n >= 0 to display value
// in [0, 1], includes this file and runs exposure, `applyTonemapping` and `encodeDisplayGamma` in
// its own main.
//
// The colour is multiplied by "uExposure", then normalised between "uBlackPoint" (maps to 0) and
// "uWhitePoint" (maps to 1 before the curve): n = max(x - black, 0) / (white - black). With
// "uTonemappingColorspaceHSV" 1 the curve maps the HSV value (the largest channel) and keeps hue
// and saturation, which scales all three channels by the same factor; otherwise it maps each
// channel. With "uTonemappingEnabled" 0 only the exposure and the gamma apply. Alpha is kept.
//
// PRYD_DISPLAY_GAMMA is the encoding exponent applied last (c^(1 / gamma)). It is 1 by default:
// the presenter and the export colour tuner encode the output profile (sRGB unless the user picks
// another), and encoding here as well would apply the display gamma twice.
#include "data/Include/common.glsl"

#ifndef PRYD_DISPLAY_GAMMA
#define PRYD_DISPLAY_GAMMA 1.0
#endif

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uColorBuffer;
uniform float uExposure;
uniform float uWhitePoint;
uniform float uBlackPoint;
uniform int uTonemappingEnabled;
uniform int uTonemappingColorspaceHSV;

float normaliseLevels(float x) {
  return max(x - uBlackPoint, 0.0) / max(uWhitePoint - uBlackPoint, 1e-4);
}

vec3 applyTonemapping(vec3 c) {
  if (uTonemappingColorspaceHSV == 1) {
    float value = max(c.r, max(c.g, c.b));
    if (value <= 0.0) {
      return vec3(0.0);
    }
    return c * (saturate(tonemapOperator(normaliseLevels(value))) / value);
  }
  return vec3(saturate(tonemapOperator(normaliseLevels(c.r))), saturate(tonemapOperator(normaliseLevels(c.g))),
              saturate(tonemapOperator(normaliseLevels(c.b))));
}

vec3 exposedColor(vec3 c) { return max(c * uExposure, vec3(0.0)); }

vec3 encodeDisplayGamma(vec3 c) { return pow(c, vec3(1.0 / PRYD_DISPLAY_GAMMA)); }
