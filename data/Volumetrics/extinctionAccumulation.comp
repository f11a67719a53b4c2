// Extinction accumulation of a light's froxel grid: integrates the media density (image unit 0,
// red) along each column into optical depth (image unit 1, red): the extinction coefficient
// (density times "uFroxelDensityScale") integrated along the ray through the column's cell
// centres, from the near plane to each cell's centre (data/Include/extinction.glsl reads it).
// One invocation per column.
//
// REVERSE_ACCUMULATION: integrates from the far end of each column instead, each cell holding the
// optical depth between its centre and the column's far end, except cell 0, which holds the
// column's whole optical depth (the directional map reads it there).
// ORTHOGRAPHIC_PROJECTION: the grid is a box (linear slices); otherwise the light's perspective
// froxels ("uVolumetricsDepthDistributionFactor", "uFovY", "uAspect").

#include "data/Include/froxels.glsl"

#ifndef THREADS_IN_WORKGROUP_PER_DIMENSION
#define THREADS_IN_WORKGROUP_PER_DIMENSION 8
#endif

layout(local_size_x = THREADS_IN_WORKGROUP_PER_DIMENSION, local_size_y = THREADS_IN_WORKGROUP_PER_DIMENSION) in;

layout(binding = 0, r16f) uniform readonly image3D inputImage;
layout(binding = 1, r16f) uniform image3D outputImage;

uniform int uVolumeDepth;
uniform float uNearPlane;
uniform float uVolumetricsRange;
uniform float uFroxelDensityScale;
#ifndef ORTHOGRAPHIC_PROJECTION
uniform float uVolumetricsDepthDistributionFactor;
uniform float uFovY;
uniform float uAspect;
uniform vec2 uFilmOffset;
#endif

void main() {
  ivec3 size = imageSize(outputImage);
  ivec2 column = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(column, size.xy))) {
    return;
  }
  int depthCount = min(uVolumeDepth, size.z);
#ifdef ORTHOGRAPHIC_PROJECTION
  float k = 1.0;
  float rayScale = 1.0;
#else
  float k = uVolumetricsDepthDistributionFactor;
  vec2 uv = (vec2(column) + 0.5) / vec2(size.xy);
  float rayScale = froxelRayScale(uv, vec4(uFovY, uAspect, 0.0, 0.0), uFilmOffset);
#endif
  float opticalDepth = 0.0;
  for (int i = 0; i < depthCount; ++i) {
#ifdef REVERSE_ACCUMULATION
    int z = depthCount - 1 - i;
    float outer = froxelWToDepth(float(z + 1) / float(depthCount), uNearPlane, uVolumetricsRange, k);
    float inner = froxelWToDepth(float(z) / float(depthCount), uNearPlane, uVolumetricsRange, k);
#else
    int z = i;
    float outer = froxelWToDepth(float(z) / float(depthCount), uNearPlane, uVolumetricsRange, k);
    float inner = froxelWToDepth(float(z + 1) / float(depthCount), uNearPlane, uVolumetricsRange, k);
#endif
    float centre = froxelWToDepth((float(z) + 0.5) / float(depthCount), uNearPlane, uVolumetricsRange, k);
    float sigma = max(imageLoad(inputImage, ivec3(column, z)).r, 0.0) * uFroxelDensityScale;
    opticalDepth += sigma * abs(centre - outer) * rayScale;
    imageStore(outputImage, ivec3(column, z), vec4(opticalDepth, 0.0, 0.0, 0.0));
    opticalDepth += sigma * abs(inner - centre) * rayScale;
  }
#ifdef REVERSE_ACCUMULATION
  if (depthCount > 0) {
    imageStore(outputImage, ivec3(column, 0), vec4(opticalDepth, 0.0, 0.0, 0.0));
  }
#endif
}
