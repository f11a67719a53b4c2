// The depth convention of the Hi-Z pyramid: the standard window depth (0 at the near plane, 1 at
// the far plane, hyperbolic in view distance) whatever convention the depth buffer uses, so the
// reduction and the ray march need no reverse-depth variant. A reversed depth goes through the
// linear view distance, d = n f / (z (f - n) + n), and back to the standard window depth; an
// empty reversed pixel (0) becomes the standard far depth.
#include "data/Include/common.glsl"

float hiZDepth(float windowZ, float nearPlane, float farPlane) {
#if PRYD_REVERSE_ZBUFFER == 1
  float n = nearPlane;
  float f = farPlane;
  if (windowZ <= 0.0 || f <= n) {
    return 1.0;
  }
  float distance = linearViewDepth(windowZ, n, f, false, true);
  return clamp(f * (distance - n) / (distance * (f - n)), 0.0, 1.0);
#else
  return windowZ;
#endif
}

// The texels of the previous level that a texel of a reduction level covers, from texel * 2: 2 x 2;
// the last texel of a row (column) also takes the leftover column (row) of an odd previous level,
// so no texel is lost at any size; 1 where the previous level is a single texel wide.
ivec2 reductionFootprint(ivec2 texel, ivec2 previousSize) {
  ivec2 size = max(previousSize >> 1, ivec2(1));
  ivec2 extent = min(ivec2(2), previousSize - texel * 2);
  if (texel.x == size.x - 1 && (previousSize.x & 1) == 1 && previousSize.x > 1) {
    extent.x = 3;
  }
  if (texel.y == size.y - 1 && (previousSize.y & 1) == 1 && previousSize.y > 1) {
    extent.y = 3;
  }
  return extent;
}
