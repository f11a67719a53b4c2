// Cluster (froxel) geometry, shared by the light culling and by every pass that shades with its
// lists.
//
// The view frustum holds size.x * size.y * size.z clusters ("uLightClusterSize"). Along the view
// depth d (distance in front of the camera along its axis), slice i of N spans
// clusterSliceDepth(i) to clusterSliceDepth(i + 1):
//   perspective:  near + (far - near) * (2^((i / N)^k) - 1), k = "uLightsDepthDistributionFactor",
//                 so slices grow with the distance;
//   orthographic: near + i * (far - near) / N.
// Across the image, each slice is cut into size.x * size.y equal cells of the image: cluster (x, y)
// holds the pixels whose window position, divided by the image size, lies in [x, x + 1) / size.x
// by [y, y + 1) / size.y. The camera's lens shift is part of its projection, so a pixel finds its
// cluster from its window position alone.
//
// Cluster (x, y, z) is element clusterIndex() of the flags; its list starts at clusterIndex() *
// "uMaxLightsPerCluster" and, when shorter than that, ends with -1. The flags word holds the light
// types present in the list (bits 0 to 3, 1 << type), CLUSTER_OVERFLOW when more lights reach the
// cluster than the list holds, and the number of list entries from bit CLUSTER_COUNT_SHIFT.

const uint CLUSTER_TYPE_MASK = 0xFu;
const uint CLUSTER_OVERFLOW = 0x10u;
const uint CLUSTER_COUNT_SHIFT = 16u;

float clusterSliceDepth(float slice, float sliceCount, float nearPlane, float farPlane, float k) {
  return nearPlane + (farPlane - nearPlane) * (exp2(pow(slice / sliceCount, k)) - 1.0);
}

float clusterSliceDepthOrthographic(float slice, float sliceCount, float nearPlane, float farPlane) {
  return nearPlane + slice * (farPlane - nearPlane) / sliceCount;
}

// The slice holding a view depth; depths outside near to far fall into the first or last slice.
uint clusterSliceOfDepth(float depth, uint sliceCount, float nearPlane, float farPlane, float k) {
  float t = clamp((depth - nearPlane) / (farPlane - nearPlane), 0.0, 1.0);
  float s = pow(log2(1.0 + t), 1.0 / k);
  return min(uint(s * float(sliceCount)), sliceCount - 1u);
}

uint clusterSliceOfDepthOrthographic(float depth, uint sliceCount, float nearPlane, float farPlane) {
  float t = clamp((depth - nearPlane) / (farPlane - nearPlane), 0.0, 1.0);
  return min(uint(t * float(sliceCount)), sliceCount - 1u);
}

// The cluster of a pixel: uv is its window position divided by the image size.
uvec3 clusterOfPixel(vec2 uv, uint slice, uvec3 size) {
  uvec2 cell = min(uvec2(max(uv, vec2(0.0)) * vec2(size.xy)), size.xy - uvec2(1u));
  return uvec3(cell, slice);
}

uint clusterIndex(uvec3 cluster, uvec3 size) { return (cluster.z * size.y + cluster.y) * size.x + cluster.x; }
