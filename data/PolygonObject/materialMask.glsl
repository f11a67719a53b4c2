// A material's texture adjustments and its mask cut-out, shared by the G-buffer pass and the
// passes that must drop the same fragments (the id and instance-colour exports, the transparency
// depth pre-pass). The mask is read at the material's projected texture coordinates. A program built
// with MATERIAL_TEXTURES_KNOWN and without MATERIAL_USES_MASK_TEXTURE cuts nothing.
#include "data/PolygonObject/textureProjection.glsl"

uniform int uFrameWidth;
uniform int uFrameHeight;

uniform int uUseMaskTexture;
uniform sampler2D uMaskTexture;
uniform float uMaskTextureBrightness, uMaskTextureContrast, uMaskTextureGamma;
uniform int uMaskTextureInvert;
uniform float uMaskThreshold;
uniform vec4 uMaskChannelSelector;

vec3 adjust(vec3 value, float brightness, float contrast, float gamma, int invert) {
  if (invert != 0) {
    value = 1.0 - value;
  }
  value = pow(max(value, vec3(0.0)), vec3(max(gamma, 1.0e-3)));
  return max((value - 0.5) * (1.0 + contrast) + 0.5 + brightness, vec3(0.0));
}

// The colour adjustments on a texel's colour; alpha stays as stored, so a channel selection can
// pick it.
vec4 adjustTexel(vec4 texel, float brightness, float contrast, float gamma, int invert) {
  return vec4(adjust(texel.rgb, brightness, contrast, gamma, invert), texel.a);
}

// The material's coordinates of a fragment before parallax: projected, then tiled.
vec2 materialTexcoord(vec3 worldPosition, vec3 worldNormal, vec2 meshTexcoord) {
  vec2 screenUv = gl_FragCoord.xy / vec2(max(uFrameWidth, 1), max(uFrameHeight, 1));
  return projectedTexcoord(worldPosition, worldNormal, meshTexcoord, screenUv);
}

// Whether the mask cuts the fragment at `uv`. The threshold says how much of the mask cuts: 1
// keeps every texel that is not black.
bool isCutByMask(vec2 uv) {
#if defined(MATERIAL_TEXTURES_KNOWN) && !defined(MATERIAL_USES_MASK_TEXTURE)
  return false;
#else
  if (uUseMaskTexture == 0) {
    return false;
  }
  vec4 m = adjustTexel(texture(uMaskTexture, uv), uMaskTextureBrightness, uMaskTextureContrast, uMaskTextureGamma,
                       uMaskTextureInvert);
  return dot(m, uMaskChannelSelector) <= 1.0 - uMaskThreshold;
#endif
}
