// The froxel grid of the participating media as the passes that read its scattering texture see
// it. The texture holds per froxel the light scattered towards the eye between the camera and the
// froxel's far side (rgb) and the transmittance along that stretch (a). Along x and y the grid
// covers the window rectangle "uClipRect" (x0, y0 as offset, then width and height, as fractions
// of the image: froxel u = (image u - x0) / width); along depth its slices follow the cluster
// distribution of data/Include/clusters.glsl between the near plane and "uVolumetricsRange" with
// the factor "uVolumetricsDepthDistributionFactor".

#include "data/Include/clusters.glsl"

// Texture coordinate of the froxel grid for an image position and a positive view depth.
vec3 froxelCoordinate(vec2 imageUv, float viewDepth, vec4 clipRect, float nearPlane, float range, float factor) {
  vec2 uv = (imageUv - clipRect.xy) / max(clipRect.zw, vec2(1e-6));
  float t = clamp((viewDepth - nearPlane) / max(range - nearPlane, 1e-6), 0.0, 1.0);
  float slice = pow(log2(1.0 + t), 1.0 / max(factor, 1e-3));
  return vec3(uv, slice);
}
