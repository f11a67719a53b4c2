// Directional extinction, final pass: the optical depth from the light to the centre of every cell
// of the fitted box (image unit 1, read and written), one invocation per column. It adds, per
// column, what lies between the light and the box: the reverse pass's whole column (cell 0 of image
// unit 1 before this pass: the box beyond the last cascade) and the cascades' transmittance from
// the extension buffer (image unit 2), then integrates the box's own media (image unit 0) from its
// top towards the far side. Linear slices from "uNearPlane" to "uVolumetricsRange"; densities
// times "uFroxelDensityScale".

#ifndef THREADS_IN_WORKGROUP_PER_DIMENSION
#define THREADS_IN_WORKGROUP_PER_DIMENSION 8
#endif

layout(local_size_x = THREADS_IN_WORKGROUP_PER_DIMENSION, local_size_y = THREADS_IN_WORKGROUP_PER_DIMENSION) in;

layout(binding = 0, r16f) uniform readonly image3D inputImage;
layout(binding = 1, r16f) uniform image3D outputImage;
layout(binding = 2, r16f) uniform readonly image2D extensionImage;

uniform int uVolumeDepth;
uniform float uNearPlane;
uniform float uVolumetricsRange;
uniform float uFroxelDensityScale;

void main() {
  ivec3 size = imageSize(outputImage);
  ivec2 column = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(column, size.xy))) {
    return;
  }
  int depthCount = min(uVolumeDepth, size.z);
  float cellDepth = (uVolumetricsRange - uNearPlane) / float(max(depthCount, 1));
  float beyondCascades = max(imageLoad(outputImage, ivec3(column, 0)).r, 0.0);
  float cascadeTransmittance = clamp(imageLoad(extensionImage, column).r, 1e-4, 1.0);
  float opticalDepth = beyondCascades - log(cascadeTransmittance);
  for (int z = 0; z < depthCount; ++z) {
    float sigma = max(imageLoad(inputImage, ivec3(column, z)).r, 0.0) * uFroxelDensityScale;
    opticalDepth += sigma * 0.5 * cellDepth;
    imageStore(outputImage, ivec3(column, z), vec4(opticalDepth, 0.0, 0.0, 0.0));
    opticalDepth += sigma * 0.5 * cellDepth;
  }
}
