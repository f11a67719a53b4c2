// One level of the bloom down-sample chain: the 13-tap filter of Jimenez (Next Generation Post
// Processing in Call of Duty: Advanced Warfare, 2014), five overlapping 2 x 2 boxes of bilinear
// taps at source-texel offsets (the centre box weighted 0.5, the four corner boxes 0.125 each),
// which halves the source without the flicker of a plain box.
//
// The first level reads the frame image at its own size (source size equal to target size) and
// keeps only what exceeds display white: nothing at or below 1 in the largest channel, then a
// quadratic knee that runs into the linear excess, so that bloom adds a glow to bright parts
// instead of blurring the whole image.
//
// With "uApplyTonemapping" 1 each box is weighted by 1 / (1 + luma) (Karis's average), so a single
// very bright texel (a firefly) cannot dominate the level.
#include "data/Include/bloom.glsl"

layout(binding = 0) uniform sampler2D uImage;
uniform vec4 uTargetSize;
uniform vec4 uSourceSize;
uniform int uApplyTonemapping;

const float kThreshold = 1.0;
const float kKnee = 0.5;

vec3 thresholded(vec3 c) {
  float brightness = max(c.r, max(c.g, c.b));
  float excess = max(brightness - kThreshold, 0.0);
  float kept = excess < 2.0 * kKnee ? excess * excess / (4.0 * kKnee) : excess - kKnee;
  return c * (kept / max(brightness, 1e-5));
}

vec3 tap(vec2 uv, bool isFirstLevel) {
  vec3 c = finiteColor(texture(uImage, uv).rgb);
  return isFirstLevel ? thresholded(c) : c;
}

float boxWeight(vec3 box, float weight) {
  return uApplyTonemapping == 1 ? weight / (1.0 + bloomLuma(box)) : weight;
}

void main() {
  bool isFirstLevel = uSourceSize.x == uTargetSize.x && uSourceSize.y == uTargetSize.y;
  // The target texel centre, exactly (the quad covers the target's viewport).
  vec2 uv = (floor(gl_FragCoord.xy) + 0.5) * uTargetSize.zw;
  vec2 texel = uSourceSize.zw;

  vec3 a = tap(uv + texel * vec2(-2.0, -2.0), isFirstLevel);
  vec3 b = tap(uv + texel * vec2(0.0, -2.0), isFirstLevel);
  vec3 c = tap(uv + texel * vec2(2.0, -2.0), isFirstLevel);
  vec3 d = tap(uv + texel * vec2(-1.0, -1.0), isFirstLevel);
  vec3 e = tap(uv + texel * vec2(1.0, -1.0), isFirstLevel);
  vec3 f = tap(uv + texel * vec2(-2.0, 0.0), isFirstLevel);
  vec3 g = tap(uv, isFirstLevel);
  vec3 h = tap(uv + texel * vec2(2.0, 0.0), isFirstLevel);
  vec3 i = tap(uv + texel * vec2(-1.0, 1.0), isFirstLevel);
  vec3 j = tap(uv + texel * vec2(1.0, 1.0), isFirstLevel);
  vec3 k = tap(uv + texel * vec2(-2.0, 2.0), isFirstLevel);
  vec3 l = tap(uv + texel * vec2(0.0, 2.0), isFirstLevel);
  vec3 m = tap(uv + texel * vec2(2.0, 2.0), isFirstLevel);

  vec3 centre = (d + e + i + j) * 0.25;
  vec3 bottomLeft = (a + b + f + g) * 0.25;
  vec3 bottomRight = (b + c + g + h) * 0.25;
  vec3 topLeft = (f + g + k + l) * 0.25;
  vec3 topRight = (g + h + l + m) * 0.25;

  float wCentre = boxWeight(centre, 0.5);
  float wBottomLeft = boxWeight(bottomLeft, 0.125);
  float wBottomRight = boxWeight(bottomRight, 0.125);
  float wTopLeft = boxWeight(topLeft, 0.125);
  float wTopRight = boxWeight(topRight, 0.125);
  float total = wCentre + wBottomLeft + wBottomRight + wTopLeft + wTopRight;

  vec3 filtered = (centre * wCentre + bottomLeft * wBottomLeft + bottomRight * wBottomRight + topLeft * wTopLeft +
                   topRight * wTopRight) / total;
  outColor = vec4(filtered, 1.0);
}
