// FXAA 2 (Lottes, NVIDIA 2009-2011, the short directional form): the luma of the four diagonal
// neighbours gives the local edge direction; the pixel is replaced by a blur of two or four
// bilinear taps along that direction (up to 8 pixels), keeping the two-tap result when the wider
// one leaves the local luma range (it crossed into another edge). Flat areas, where the direction
// vanishes, read the pixel itself back.
#include "data/Include/fxaa.glsl"

const float kSpanMax = 8.0;
const float kReduceMultiplier = 1.0 / 8.0;
const float kReduceMin = 1.0 / 128.0;

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec2 pixelSize = fxaaPixelSize();
  vec2 uv = (vec2(pixel) + 0.5) * pixelSize;

  vec4 centre = fxaaFetch(pixel);
  float lumaNW = fxaaLuma(fxaaFetch(pixel + ivec2(-1, 1)).rgb);
  float lumaNE = fxaaLuma(fxaaFetch(pixel + ivec2(1, 1)).rgb);
  float lumaSW = fxaaLuma(fxaaFetch(pixel + ivec2(-1, -1)).rgb);
  float lumaSE = fxaaLuma(fxaaFetch(pixel + ivec2(1, -1)).rgb);
  float lumaM = fxaaLuma(centre.rgb);

  float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
  float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));

  // Perpendicular to the luma gradient, i.e. along the edge (texel y grows upwards here).
  vec2 direction = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNE + lumaSE) - (lumaNW + lumaSW));
  float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * 0.25 * kReduceMultiplier, kReduceMin);
  float scale = 1.0 / (min(abs(direction.x), abs(direction.y)) + reduce);
  direction = clamp(direction * scale, vec2(-kSpanMax), vec2(kSpanMax)) * pixelSize;

  vec3 twoTap = 0.5 * (fxaaSample(uv + direction * (1.0 / 3.0 - 0.5)).rgb +
                       fxaaSample(uv + direction * (2.0 / 3.0 - 0.5)).rgb);
  vec3 fourTap = twoTap * 0.5 + 0.25 * (fxaaSample(uv - direction * 0.5).rgb + fxaaSample(uv + direction * 0.5).rgb);
  float lumaFourTap = fxaaLuma(fourTap);
  vec3 result = (lumaFourTap < lumaMin || lumaFourTap > lumaMax) ? twoTap : fourTap;
  outColor = vec4(result, centre.a);
}
