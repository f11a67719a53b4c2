// Froxel geometry of the volumetric grids (the view's participating media and the extinction maps
// of spot lights), shared by the media generation, the scattering, the accumulation and every
// consumer of the scattering texture.
//
// A grid of size (X, Y, Z) covers the camera's frustum from "uNearPlane" to "uVolumetricsRange".
// Slices along the view depth: the normalised slice coordinate w in [0, 1] sits at depth
//   perspective:  near + (range - near) * w^k, k = "uVolumetricsDepthDistributionFactor" (1.2),
//                 so slices grow with the distance;
//   orthographic: near + (range - near) * w.
// Texel (x, y, z) holds the value at the centre of its cell, w = (z + 0.5) / Z, so a consumer
// samples the texture at (uv, froxelDepthToW(depth)) with linear filtering.
//
// Every value a grid accumulates along a column is measured along the ray through the cell
// centres, not along the view depth: froxelRayScale gives the ray length per unit of depth.

float froxelWToDepth(float w, float nearPlane, float range, float k) {
#ifdef ORTHOGRAPHIC_PROJECTION
  return nearPlane + (range - nearPlane) * w;
#else
  return nearPlane + (range - nearPlane) * pow(max(w, 0.0), k);
#endif
}

float froxelDepthToW(float depth, float nearPlane, float range, float k) {
  float t = clamp((depth - nearPlane) / max(range - nearPlane, 1e-6), 0.0, 1.0);
#ifdef ORTHOGRAPHIC_PROJECTION
  return t;
#else
  return pow(t, 1.0 / k);
#endif
}

// The R2 sequence: well-spread sub-cell offsets in [-0.5, 0.5] per frame, the same in the media
// generation and the scattering so a froxel's media and light samples coincide.
vec3 froxelJitter(uint frame, float factor) {
  const float g = 1.22074408460575947536;
  vec3 a = vec3(1.0 / g, 1.0 / (g * g), 1.0 / (g * g * g));
  return (fract(0.5 + a * float(frame)) - 0.5) * factor;
}

// The view-space position of the normalised grid position (uv across the image, w along the depth).
// Perspective: "fovY", "aspect" and the film offset in the projection's units; orthographic:
// the window's width and height and its centre.
vec3 froxelViewPosition(vec2 uv, float w, float nearPlane, float range, float k, vec4 frustum, vec2 filmOffset) {
  float depth = froxelWToDepth(w, nearPlane, range, k);
  vec2 ndc = uv * 2.0 - 1.0;
#ifdef ORTHOGRAPHIC_PROJECTION
  // frustum: (width, height, centre x, centre y)
  vec2 xy = frustum.zw + vec2(ndc.x + 2.0 * filmOffset.x, ndc.y - 2.0 * filmOffset.y) * 0.5 * frustum.xy;
  return vec3(xy, -depth);
#else
  // frustum: (fovY, aspect, unused, unused)
  float t = tan(frustum.x * 0.5);
  vec2 slope = vec2((ndc.x + 2.0 * filmOffset.x) * t * frustum.y, (ndc.y - 2.0 * filmOffset.y) * t);
  return vec3(slope * depth, -depth);
#endif
}

// Ray length per unit of view depth through the column at uv.
float froxelRayScale(vec2 uv, vec4 frustum, vec2 filmOffset) {
#ifdef ORTHOGRAPHIC_PROJECTION
  return 1.0;
#else
  vec2 ndc = uv * 2.0 - 1.0;
  float t = tan(frustum.x * 0.5);
  vec2 slope = vec2((ndc.x + 2.0 * filmOffset.x) * t * frustum.y, (ndc.y - 2.0 * filmOffset.y) * t);
  return sqrt(1.0 + dot(slope, slope));
#endif
}

// The normalised grid position of a view-space point; w outside [0, 1] is clamped by the caller's
// sampler.
vec3 froxelOfViewPosition(vec3 viewPos, float nearPlane, float range, float k, vec4 frustum, vec2 filmOffset) {
  float depth = -viewPos.z;
#ifdef ORTHOGRAPHIC_PROJECTION
  vec2 ndc = (viewPos.xy - frustum.zw) / (0.5 * frustum.xy) + vec2(-2.0 * filmOffset.x, 2.0 * filmOffset.y);
#else
  float t = tan(frustum.x * 0.5);
  vec2 slope = viewPos.xy / max(depth, 1e-6);
  vec2 ndc = vec2(slope.x / (t * frustum.y) - 2.0 * filmOffset.x, slope.y / t + 2.0 * filmOffset.y);
#endif
  return vec3(ndc * 0.5 + 0.5, froxelDepthToW(depth, nearPlane, range, k));
}

// Applying the accumulated scattering (rgb in-scattered radiance, a transmittance from the camera)
// to what lies behind: the surface's radiance is dimmed by the medium in front of it and the light
// the medium scatters towards the camera is added.
vec3 applyVolumetricScattering(vec3 surfaceRadiance, vec4 scattering) {
  return surfaceRadiance * scattering.a + scattering.rgb;
}
