// One step of the separable SSAO blur: Gaussian taps along "direction" (in pixels), each weighted
// by how well its depth continues the centre's surface and how closely its normal agrees, so the
// occlusion is smoothed across a surface but not across silhouettes and creases. Background
// pixels keep their value.
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out float outOcclusion;

layout(binding = 0) uniform sampler2D SSAOTexture;
layout(binding = 1) uniform sampler2D uGBuffer1;
layout(binding = 2) uniform sampler2D uGBufferDepth;

uniform int width;
uniform int height;
uniform vec2 direction;

const int RADIUS = 4;
// Gaussian of sigma 2 pixels at offsets 0..4.
const float WEIGHTS[RADIUS + 1] = float[](0.1995, 0.1760, 0.1210, 0.0648, 0.0270);

void main() {
  vec2 texel = 1.0 / vec2(max(width, 1), max(height, 1));
  vec2 stride = direction * texel;
  float centre = texture(SSAOTexture, vTexCoord).r;
  float depth = texture(uGBufferDepth, vTexCoord).r;
  if (isBackgroundDepth(depth)) {
    outOcclusion = centre;
    return;
  }
  vec3 normal = decodeGBufferNormal(texture(uGBuffer1, vTexCoord));
  // The local depth slope along the blur direction: a plane continues by this much per pixel.
  float ahead = texture(uGBufferDepth, vTexCoord + stride).r;
  float behind = texture(uGBufferDepth, vTexCoord - stride).r;
  float slope = min(abs(ahead - depth), abs(depth - behind));
  float tolerance = max(slope, abs(depth) * 1e-5 + 1e-7);

  float sum = centre * WEIGHTS[0];
  float total = WEIGHTS[0];
  for (int i = 1; i <= RADIUS; ++i) {
    for (int side = -1; side <= 1; side += 2) {
      vec2 uv = vTexCoord + stride * float(i * side);
      float tapDepth = texture(uGBufferDepth, uv).r;
      if (isBackgroundDepth(tapDepth)) {
        continue;
      }
      float depthError = max(abs(tapDepth - depth) - float(i) * slope, 0.0);
      float depthWeight = exp(-depthError / (2.0 * tolerance));
      vec3 tapNormal = decodeGBufferNormal(texture(uGBuffer1, uv));
      float normalWeight = pow(max(dot(normal, tapNormal), 0.0), 8.0);
      float weight = WEIGHTS[i] * depthWeight * normalWeight;
      sum += texture(SSAOTexture, uv).r * weight;
      total += weight;
    }
  }
  outOcclusion = sum / total;
}
