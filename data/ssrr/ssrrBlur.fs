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

void main() {
  const float weights[4] = float[4](0.26596, 0.21296, 0.10934, 0.03600);
  int lod = int(uTextureLod + 0.5);
  vec2 step = uBlurDirection * uInvSrcSize;
  vec4 sum = bilinear(vTexCoord, lod) * weights[0];
  float total = weights[0];
  for (int i = 1; i < 4; ++i) {
    sum += (bilinear(vTexCoord + step * float(i), lod) + bilinear(vTexCoord - step * float(i), lod)) * weights[i];
    total += 2.0 * weights[i];
  }
  outColor = sum / total;
}
