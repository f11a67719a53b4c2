// Directional extinction, extension passes: the media of one volumetric cascade (image unit 0, a
// box in the light's space between the fitted box and the light) integrated through each column
// into the transmittance of the column (image unit 1, 2D), multiplied over the cascades:
// "extensionPass" 0 writes it, every later pass multiplies it in. One invocation per column;
// linear slices from "uNearPlane" to "uVolumetricsRange", densities times "uFroxelDensityScale".

#ifndef THREADS_IN_WORKGROUP_PER_DIMENSION
#define THREADS_IN_WORKGROUP_PER_DIMENSION 8
#endif

layout(local_size_x = THREADS_IN_WORKGROUP_PER_DIMENSION, local_size_y = THREADS_IN_WORKGROUP_PER_DIMENSION) in;

layout(binding = 0, r16f) uniform readonly image3D inputImage;
layout(binding = 1, r16f) uniform image2D outputImage;

uniform int uVolumeDepth;
uniform float uNearPlane;
uniform float uVolumetricsRange;
uniform float uFroxelDensityScale;
uniform int extensionPass;

void main() {
  ivec3 size = imageSize(inputImage);
  ivec2 column = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(column, size.xy)) || any(greaterThanEqual(column, imageSize(outputImage)))) {
    return;
  }
  int depthCount = min(uVolumeDepth, size.z);
  float cellDepth = (uVolumetricsRange - uNearPlane) / float(max(depthCount, 1));
  float opticalDepth = 0.0;
  for (int z = 0; z < depthCount; ++z) {
    opticalDepth += max(imageLoad(inputImage, ivec3(column, z)).r, 0.0) * uFroxelDensityScale * cellDepth;
  }
  float transmittance = exp(-opticalDepth);
  if (extensionPass > 0) {
    transmittance *= imageLoad(outputImage, column).r;
  }
  imageStore(outputImage, column, vec4(transmittance, 0.0, 0.0, 0.0));
}
