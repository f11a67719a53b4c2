// Spatial denoise of the raw GTAO: the 4 x 4 block of pixels around each pixel covers every
// rotation and step offset of the noise tile once, and only their average is the visibility;
// neighbours are weighted by how close their linear depth is to the depth the pixel's own surface
// has there (its slope from the nearer of the one-sided differences, so a slanted floor keeps its
// whole block and a silhouette still cuts it). Output: r visibility, g 1 where a surface is.
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec2 outOcclusion;

layout(binding = 0) uniform sampler2D gtao;
layout(binding = 1) uniform sampler2D uGBuffer2;
layout(binding = 2) uniform sampler2D uGBufferDepth;
uniform float nearPlane;
uniform float farPlane;
uniform vec2 invRes;
uniform float uIsOrtho;

float linearDepth(float windowZ) { return linearViewDepth(windowZ, nearPlane, farPlane, uIsOrtho > 0.5); }

void main() {
  float centreDepth = textureLod(uGBufferDepth, vTexCoord, 0.0).r;
  if (isBackgroundDepth(centreDepth)) {
    outOcclusion = vec2(1.0, 0.0);
    return;
  }
  float centre = linearDepth(centreDepth);
  // The surface's depth slope per pixel: of the differences towards either side, the smaller,
  // which across a silhouette is the one on the pixel's own surface.
  vec2 slope;
  for (int axis = 0; axis < 2; ++axis) {
    vec2 step = axis == 0 ? vec2(invRes.x, 0.0) : vec2(0.0, invRes.y);
    float before = centre - linearDepth(textureLod(uGBufferDepth, vTexCoord - step, 0.0).r);
    float after = linearDepth(textureLod(uGBufferDepth, vTexCoord + step, 0.0).r) - centre;
    slope[axis] = abs(before) < abs(after) ? before : after;
  }
  float sum = 0.0;
  float weights = 0.0;
  for (int y = -2; y < 2; ++y) {
    for (int x = -2; x < 2; ++x) {
      vec2 uv = vTexCoord + vec2(x, y) * invRes;
      vec4 raw = textureLod(gtao, uv, 0.0);
      if (raw.b < 0.5) {
        continue;  // background: no occlusion to average
      }
      float depth = linearDepth(textureLod(uGBufferDepth, uv, 0.0).r);
      float expected = centre + dot(vec2(x, y), slope);
      float weight = max(0.0, 1.0 - abs(depth - expected) / (0.05 * centre + 1e-4));
      sum += raw.r * weight;
      weights += weight;
    }
  }
  float visibility = weights > 0.0 ? sum / weights : textureLod(gtao, vTexCoord, 0.0).r;
  outOcclusion = vec2(saturate(visibility), 1.0);
}
