// Half-size depth layer: each texel keeps the nearest of the 2 x 2 finer texels it covers (the
// leftover column or row of an odd source folds into the last texel), so an occluder a single
// fine texel wide still occludes at the coarser level.
#include "data/Include/common.glsl"

in vec2 vTexCoord;

layout(binding = 0) uniform sampler2D uSourceDepth;

float nearer(float a, float b) {
#if PRYD_REVERSE_ZBUFFER == 1
  return max(a, b);
#else
  return min(a, b);
#endif
}

void main() {
  ivec2 sourceSize = textureSize(uSourceDepth, 0);
  ivec2 texel = ivec2(gl_FragCoord.xy);
  ivec2 size = max(sourceSize >> 1, ivec2(1));
  ivec2 origin = texel * 2;
  ivec2 last = min(origin + ivec2(1), sourceSize - 1);
  if (texel.x == size.x - 1) {
    last.x = sourceSize.x - 1;
  }
  if (texel.y == size.y - 1) {
    last.y = sourceSize.y - 1;
  }
  float depth = texelFetch(uSourceDepth, origin, 0).r;
  for (int y = origin.y; y <= last.y; ++y) {
    for (int x = origin.x; x <= last.x; ++x) {
      depth = nearer(depth, texelFetch(uSourceDepth, ivec2(x, y), 0).r);
    }
  }
  gl_FragDepth = depth;
}
