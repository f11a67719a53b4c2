// Level 0 of the Hi-Z pyramid: the G-buffer depth in the standard convention (0 at the near plane,
// 1 at the far plane, hyperbolic in view distance) whatever convention the depth buffer uses, so
// the reduction and the ray march need no reverse-depth variant. A reversed depth goes through
// the linear view distance, d = n f / (z (f - n) + n), and back to the standard window depth.
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out float outDepth;

layout(binding = 0) uniform sampler2D uDepthTexture;
uniform float uNearPlane;
uniform float uFarPlane;

void main() {
  float depth = texelFetch(uDepthTexture, ivec2(gl_FragCoord.xy), 0).r;
#if PRYD_REVERSE_ZBUFFER == 1
  float n = uNearPlane;
  float f = uFarPlane;
  if (depth <= 0.0 || f <= n) {
    outDepth = 1.0;
    return;
  }
  float distance = n * f / (depth * (f - n) + n);
  outDepth = clamp(f * (distance - n) / (distance * (f - n)), 0.0, 1.0);
#else
  outDepth = depth;
#endif
}
