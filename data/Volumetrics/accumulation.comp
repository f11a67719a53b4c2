// Volumetric accumulation: integrates the lit froxels (image unit 0: rgb in-scattered radiance per
// unit of extinction, a the media density) front to back along each column of the grid into the
// scattering texture (image unit 1: rgb the radiance scattered towards the camera between the near
// plane and the froxel's centre, a the transmittance over the same stretch). One invocation per
// column; the extinction coefficient is the density times "uFroxelDensityScale", the media scatter
// what they extinct, and each step uses the energy-conserving form of a constant medium,
// L += T * S * (1 - exp(-sigma dt)), T *= exp(-sigma dt), exact for any slice count.

#include "data/Include/froxels.glsl"

#ifndef THREADS_IN_WORKGROUP_PER_DIMENSION
#define THREADS_IN_WORKGROUP_PER_DIMENSION 8
#endif

layout(local_size_x = THREADS_IN_WORKGROUP_PER_DIMENSION, local_size_y = THREADS_IN_WORKGROUP_PER_DIMENSION) in;

layout(binding = 0, rgba16f) uniform readonly image3D inputImage;
layout(binding = 1, rgba16f) uniform image3D outputImage;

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
  vec3 radiance = vec3(0.0);
  float transmittance = 1.0;
  float depth = uNearPlane;
  for (int z = 0; z < depthCount; ++z) {
    vec4 lit = imageLoad(inputImage, ivec3(column, z));
    float sigma = max(lit.a, 0.0) * uFroxelDensityScale;
    float front = froxelWToDepth(float(z) / float(depthCount), uNearPlane, uVolumetricsRange, k);
    float centre = froxelWToDepth((float(z) + 0.5) / float(depthCount), uNearPlane, uVolumetricsRange, k);
    float back = froxelWToDepth(float(z + 1) / float(depthCount), uNearPlane, uVolumetricsRange, k);
    // Up to the centre, store, then on to the back of the slice.
    float stepTransmittance = exp(-sigma * (centre - front) * rayScale);
    radiance += transmittance * lit.rgb * (1.0 - stepTransmittance);
    transmittance *= stepTransmittance;
    imageStore(outputImage, ivec3(column, z), vec4(radiance, transmittance));
    stepTransmittance = exp(-sigma * (back - centre) * rayScale);
    radiance += transmittance * lit.rgb * (1.0 - stepTransmittance);
    transmittance *= stepTransmittance;
  }
}
