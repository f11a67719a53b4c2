// Neural-network ambient occlusion (Holden, Saito and Komura, 2016) in one full-screen pass.
// 16 taps on a spiral inside the screen disc of the radius feed a first layer that is a 31 x 31
// filter per feature (normal difference xyz, depth difference over the radius, each faded by the
// distance to the tap), read sparsely at the taps and weighted by the area each tap stands for;
// three small PReLU layers follow. The filter images and the byte layout of the other weights are
// made by tools/nnaotrain (see src/renderer/passes/NnaoNetwork.h): rows 0 to 30 are the filters,
// row 31 packs floats as four bytes per texel. Output: visibility (1 open), shaped by "power".
in vec2 vTexCoord;
layout(location = 0) out float outOcclusion;

layout(binding = 0) uniform sampler2D uGBuffer1;  // world normal, roughness
layout(binding = 1) uniform sampler2D uGBuffer2;  // material row, object id
layout(binding = 2) uniform sampler2D uGBufferDepth;
layout(binding = 6) uniform sampler2D _F0Tex;
layout(binding = 7) uniform sampler2D _F1Tex;
layout(binding = 8) uniform sampler2D _F2Tex;
layout(binding = 9) uniform sampler2D _F3Tex;

uniform mat3 normalMatrix;
uniform mat4 projMatrix;
uniform mat4 projMatrixInverse;
uniform float width;
uniform float height;
uniform float power;
uniform float radius;

#include "data/Include/common.glsl"

const int TAPS = 16;
const int FILTER_SIZE = 31;
const int HIDDEN = 4;
const float GOLDEN_TURN = 0.381966011;

vec4 filterTexel(int feature, ivec2 texel) {
  if (feature == 0) return texelFetch(_F0Tex, texel, 0);
  if (feature == 1) return texelFetch(_F1Tex, texel, 0);
  if (feature == 2) return texelFetch(_F2Tex, texel, 0);
  return texelFetch(_F3Tex, texel, 0);
}

// A float stored as four little-endian bytes in the channels of a texel of row 31.
float storedFloat(int feature, int column) {
  uvec4 bytes = uvec4(round(filterTexel(feature, ivec2(column, FILTER_SIZE)) * 255.0));
  return uintBitsToFloat(bytes.r | (bytes.g << 8u) | (bytes.b << 16u) | (bytes.a << 24u));
}

// Entry `index` of the parameter block, 23 floats per image after its scales and offsets.
float blockFloat(int index) {
  return storedFloat(index / 23, 8 + index % 23);
}

vec4 blockVec4(int index) {
  return vec4(blockFloat(index), blockFloat(index + 1), blockFloat(index + 2), blockFloat(index + 3));
}

// Rows of a 4 x 4 weight matrix stored row by row ([out][in]); the result multiplies from the left.
mat4 blockMat4(int index) {
  return transpose(mat4(blockVec4(index), blockVec4(index + 4), blockVec4(index + 8), blockVec4(index + 12)));
}

vec4 prelu(vec4 x, vec4 alpha, vec4 beta) {
  return beta * max(x, vec4(0.0)) + alpha * min(x, vec4(0.0));
}

float pixelRotation(ivec2 p) {
  uint v = (uint(p.x) * 0x8da6b343u) ^ (uint(p.y) * 0xd8163841u);
  v ^= v >> 16u;
  v *= 0x7feb352du;
  v ^= v >> 15u;
  v *= 0x846ca68bu;
  v ^= v >> 16u;
  return float(v >> 8u) / 16777216.0;
}

bool isOrthographic() { return projMatrix[3][3] > 0.5; }

vec3 viewPosition(ivec2 pixel, float depth) {
  vec2 uv = (vec2(pixel) + 0.5) / vec2(width, height);
  return viewPositionFromDepth(uv, depth, projMatrixInverse);
}

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  float depth = texelFetch(uGBufferDepth, pixel, 0).r;
  if (isBackgroundDepth(depth) || radius <= 0.0) {
    outOcclusion = 1.0;
    return;
  }
  vec3 position = viewPosition(pixel, depth);
  vec3 normal = normalize(normalMatrix * decodeGBufferNormal(texelFetch(uGBuffer1, pixel, 0)));
  float pixelScale = 0.5 * projMatrix[1][1] * height;
  float radiusPixels = isOrthographic() ? radius * pixelScale : radius * pixelScale / max(-position.z, 1e-4);

  vec4 featureMean = blockVec4(0);
  vec4 featureDeviation = blockVec4(4);
  mat4 scales = mat4(vec4(storedFloat(0, 0), storedFloat(0, 1), storedFloat(0, 2), storedFloat(0, 3)),
                     vec4(storedFloat(1, 0), storedFloat(1, 1), storedFloat(1, 2), storedFloat(1, 3)),
                     vec4(storedFloat(2, 0), storedFloat(2, 1), storedFloat(2, 2), storedFloat(2, 3)),
                     vec4(storedFloat(3, 0), storedFloat(3, 1), storedFloat(3, 2), storedFloat(3, 3)));
  mat4 offsets = mat4(vec4(storedFloat(0, 4), storedFloat(0, 5), storedFloat(0, 6), storedFloat(0, 7)),
                      vec4(storedFloat(1, 4), storedFloat(1, 5), storedFloat(1, 6), storedFloat(1, 7)),
                      vec4(storedFloat(2, 4), storedFloat(2, 5), storedFloat(2, 6), storedFloat(2, 7)),
                      vec4(storedFloat(3, 4), storedFloat(3, 5), storedFloat(3, 6), storedFloat(3, 7)));

  vec4 hidden = blockVec4(10);
  float rotation = pixelRotation(pixel);
  ivec2 size = ivec2(width, height);
  for (int k = 0; k < TAPS; ++k) {
    float t = (float(k) + 0.5) / float(TAPS);
    float angle = 2.0 * PI * (rotation + float(k) * GOLDEN_TURN);
    vec2 u = t * vec2(cos(angle), sin(angle));
    ivec2 texel = clamp(ivec2(floor((u * 0.5 + 0.5) * float(FILTER_SIZE))), ivec2(0), ivec2(FILTER_SIZE - 1));
    float weight = 0.25 * PI * float(FILTER_SIZE * FILTER_SIZE) * t / (0.5 * float(TAPS));

    vec4 features = vec4(0.0);
    ivec2 tapPixel = ivec2(floor(vec2(pixel) + 0.5 + u * radiusPixels));
    if (all(greaterThanEqual(tapPixel, ivec2(0))) && all(lessThan(tapPixel, size))) {
      float tapDepth = texelFetch(uGBufferDepth, tapPixel, 0).r;
      if (!isBackgroundDepth(tapDepth)) {
        vec3 delta = viewPosition(tapPixel, tapDepth) - position;
        vec3 tapNormal = normalize(normalMatrix * decodeGBufferNormal(texelFetch(uGBuffer1, tapPixel, 0)));
        float fade = saturate(1.0 - length(delta) / radius);
        features = fade * vec4(tapNormal - normal, delta.z / radius);
      }
    }
    vec4 x = weight * (features - featureMean) / featureDeviation;
    for (int i = 0; i < 4; ++i) {
      vec4 filterWeights = filterTexel(i, texel) * scales[i] + offsets[i];
      hidden += filterWeights * x[i];
    }
  }
  hidden = prelu(hidden, blockVec4(14), blockVec4(18));
  hidden = prelu(blockMat4(22) * hidden + blockVec4(38), blockVec4(42), blockVec4(46));
  hidden = prelu(blockMat4(50) * hidden + blockVec4(66), blockVec4(70), blockVec4(74));
  float y = dot(blockVec4(78), hidden) + blockFloat(82);
  float occlusion = saturate(y * blockFloat(9) + blockFloat(8));
  outOcclusion = pow(1.0 - occlusion, power > 0.0 ? power : 1.0);
}
