// One half of the separable blur of the reflection convolution chain: a 7-tap Gaussian (sigma 1.5
// source texels) along uBlurDirection, reading level uTextureLod of uImage and writing the next
// coarser level, so the horizontal half also halves the image and the vertical half keeps its
// size. Taps sit at uInvSrcSize steps in texture coordinates; each is a bilinear read of that
// level built from texel fetches, so the sampler's own filtering (which may ignore levels) plays
// no part, and the edges are clamped.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uImage;
uniform float uTextureLod;
uniform vec2 uBlurDirection;
uniform vec2 uInvSrcSize;

vec4 fetchClamped(ivec2 texel, ivec2 size, int lod) { return texelFetch(uImage, clamp(texel, ivec2(0), size - 1), lod); }

vec4 bilinear(vec2 uv, int lod) {
  ivec2 size = textureSize(uImage, lod);
  vec2 position = uv * vec2(size) - 0.5;
  ivec2 base = ivec2(floor(position));
  vec2 f = position - vec2(base);
  vec4 a = mix(fetchClamped(base, size, lod), fetchClamped(base + ivec2(1, 0), size, lod), f.x);
  vec4 b = mix(fetchClamped(base + ivec2(0, 1), size, lod), fetchClamped(base + ivec2(1, 1), size, lod), f.x);
  return mix(a, b, f.y);
}

// The 7 taps of a step of exactly one texel along an axis share their texels: each neighbouring
// pair of taps reads one common line of two texels, so eight lines (16 fetches) serve all seven
// bilinear taps instead of 28 fetches. Returns the weighted sum.
vec4 sharedLineTaps(vec2 uv, int lod, bool isHorizontal, const float weights[4]) {
  ivec2 size = textureSize(uImage, lod);
  vec2 position = uv * vec2(size) - 0.5;
  ivec2 base = ivec2(floor(position));
  vec2 f = position - vec2(base);
  ivec2 along = isHorizontal ? ivec2(1, 0) : ivec2(0, 1);
  ivec2 across = ivec2(1) - along;
  // Line j holds the texel j - 3 steps along the axis and its neighbour across it.
  vec4 near[8];
  vec4 far[8];
  for (int j = 0; j < 8; ++j) {
    ivec2 texel = base + along * (j - 3);
    near[j] = fetchClamped(texel, size, lod);
    far[j] = fetchClamped(texel + across, size, lod);
  }
  vec4 taps[7];
  for (int k = 0; k < 7; ++k) {
    // The same blend order as bilinear(): first along x, then along y.
    taps[k] = isHorizontal ? mix(mix(near[k], near[k + 1], f.x), mix(far[k], far[k + 1], f.x), f.y)
                           : mix(mix(near[k], far[k], f.x), mix(near[k + 1], far[k + 1], f.x), f.y);
  }
  vec4 sum = taps[3] * weights[0];
  for (int i = 1; i < 4; ++i) {
    sum += (taps[3 + i] + taps[3 - i]) * weights[i];
  }
  return sum;
}

void main() {
  const float weights[4] = float[4](0.26596, 0.21296, 0.10934, 0.03600);
  int lod = int(uTextureLod + 0.5);
  vec2 step = uBlurDirection * uInvSrcSize;
  float total = weights[0] + 2.0 * (weights[1] + weights[2] + weights[3]);
  // The chain steps one texel of the level it reads along x or along y.
  vec2 texelStep = abs(step * vec2(textureSize(uImage, lod)));
  if (all(lessThan(abs(texelStep - vec2(1.0, 0.0)), vec2(1e-4)))) {
    outColor = sharedLineTaps(vTexCoord, lod, true, weights) / total;
    return;
  }
  if (all(lessThan(abs(texelStep - vec2(0.0, 1.0)), vec2(1e-4)))) {
    outColor = sharedLineTaps(vTexCoord, lod, false, weights) / total;
    return;
  }
  vec4 sum = bilinear(vTexCoord, lod) * weights[0];
  for (int i = 1; i < 4; ++i) {
    sum += (bilinear(vTexCoord + step * float(i), lod) + bilinear(vTexCoord - step * float(i), lod)) * weights[i];
  }
  outColor = sum / total;
}
