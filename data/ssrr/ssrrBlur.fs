// One half of the separable blur of the reflection convolution chain: a 7-tap Gaussian (sigma 1.5
// source texels) along uBlurDirection, reading level uTextureLod of uImage and writing the next
// coarser level, so the horizontal half also halves the image and the vertical half keeps its
// size. Taps sit at uInvSrcSize steps in texture coordinates; each is a bilinear read of that
// level by the texture unit (the pass binds a sampler that filters within a level and takes the
// level from the lod: at a whole uTextureLod no other level is mixed in), edges clamped.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uImage;
uniform float uTextureLod;
uniform vec2 uBlurDirection;
uniform vec2 uInvSrcSize;

const float WEIGHTS[4] = float[4](0.26596, 0.21296, 0.10934, 0.03600);

vec4 bilinear(vec2 uv) { return textureLod(uImage, uv, uTextureLod); }

vec2 levelSize() { return vec2(textureSize(uImage, int(uTextureLod + 0.5))); }

float weightAt(int offset) { return abs(offset) <= 3 ? WEIGHTS[abs(offset)] : 0.0; }

// The 7 taps of a step of exactly one texel along an axis: tap k reads texels k and k + 1 from the
// texel below the centre, blended by the centre's fraction f along the axis, so the taps weigh the
// eight texels -3 .. 4 by (1 - f) w(j) + f w(j - 1). The eight make four neighbouring pairs, each
// read by one bilinear sample placed between its two texels in the ratio of their weights.
vec4 pairedTaps(vec2 uv, vec2 axis) {
  vec2 size = levelSize();
  float position = dot(uv * size, axis) - 0.5;
  float base = floor(position);
  float f = position - base;
  float across = dot(uv, vec2(1.0) - axis);
  vec4 sum = vec4(0.0);
  for (int pair = 0; pair < 4; ++pair) {
    int first = 2 * pair - 3;
    float a = (1.0 - f) * weightAt(first) + f * weightAt(first - 1);
    float b = (1.0 - f) * weightAt(first + 1) + f * weightAt(first);
    float along = (base + float(first) + b / (a + b) + 0.5) / dot(size, axis);
    sum += (a + b) * bilinear(axis * along + (vec2(1.0) - axis) * across);
  }
  return sum;
}

void main() {
  vec2 step = uBlurDirection * uInvSrcSize;
  float total = WEIGHTS[0] + 2.0 * (WEIGHTS[1] + WEIGHTS[2] + WEIGHTS[3]);
  // The chain steps one texel of the level it reads along x or along y.
  vec2 texelStep = abs(step * levelSize());
  if (all(lessThan(abs(texelStep - vec2(1.0, 0.0)), vec2(1e-4)))) {
    outColor = pairedTaps(vTexCoord, vec2(1.0, 0.0)) / total;
    return;
  }
  if (all(lessThan(abs(texelStep - vec2(0.0, 1.0)), vec2(1e-4)))) {
    outColor = pairedTaps(vTexCoord, vec2(0.0, 1.0)) / total;
    return;
  }
  vec4 sum = bilinear(vTexCoord) * WEIGHTS[0];
  for (int i = 1; i < 4; ++i) {
    sum += (bilinear(vTexCoord + step * float(i)) + bilinear(vTexCoord - step * float(i))) * WEIGHTS[i];
  }
  outColor = sum / total;
}
