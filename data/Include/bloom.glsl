// Shared by the bloom shaders: the level sizes as (width, height, 1 / width, 1 / height) and the
// guard that keeps NaN and overflowing texels out of the chain (one bad pixel would otherwise
// spread over the whole glow).
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

vec3 finiteColor(vec3 c) {
  bvec3 isBad = bvec3(isnan(c.r) || isinf(c.r), isnan(c.g) || isinf(c.g), isnan(c.b) || isinf(c.b));
  return clamp(mix(c, vec3(0.0), isBad), vec3(0.0), vec3(65504.0));
}

float bloomLuma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
