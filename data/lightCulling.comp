// Clustered light culling: one work group per cluster (data/Include/clusters.glsl gives the grid
// and the output layout). The group's threads test the lights in batches of THREADS_IN_WORKGROUP
// against the cluster and append the ones that reach it in ascending light order, so the lists do
// not depend on thread timing.
//
// Light bounds (view space, camera at the origin looking down -z): point and area lights reach a
// sphere of the radius where their radiance scale I * max(C) * attenuation falls below
// "uAttenuationThreshold" (data/Include/lighting.glsl's lightReach; its default is the per-light
// pass's LIGHT_REACH_RADIANCE, so both cut a light off at the same distance); spot lights
// the part of that sphere inside their outer cone; directional lights every cluster. A cluster is
// bounded by the axis-aligned box of its eight corners (the sphere test) and by the sphere around
// its corners (the cone test), so a light may be listed for a cluster it just misses but never
// left out of one it reaches.
//
// ORTHOGRAPHIC_PROJECTION: the camera is orthographic ("uCameraWidth", "uCameraHeight"); otherwise
// perspective ("uFovY", "uAspect", "uLightsDepthDistributionFactor").

#include "data/Include/lighting.glsl"
#include "data/Include/clusters.glsl"

#ifndef THREADS_IN_WORKGROUP
#define THREADS_IN_WORKGROUP 64
#endif
#ifndef MAX_LIGHTS_PER_FROXEL
#define MAX_LIGHTS_PER_FROXEL 64
#endif

layout(local_size_x = THREADS_IN_WORKGROUP) in;

layout(std430, binding = 2) writeonly buffer VisibleLights { int visibleLights[]; };
layout(std430, binding = 3) writeonly buffer ClusterFlags { uint clusterFlags[]; };
// The clusters whose lights did not fit their list, counted for the renderer's log and statistics.
layout(binding = 0, offset = 0) uniform atomic_uint uOverflowingClusters;

uniform float uNearPlane;
uniform float uFarPlane;
uniform vec3 uPos;
uniform uint uNumLights;
uniform float uAttenuationThreshold;
uniform vec2 uFilmOffset;
uniform mat4 uViewMatrix;
#ifdef ORTHOGRAPHIC_PROJECTION
uniform float uCameraWidth;
uniform float uCameraHeight;
#else
uniform float uFovY;
uniform float uAspect;
uniform float uLightsDepthDistributionFactor;
#endif

// One bit per thread of the current batch: set when its light reaches the cluster.
const uint MASK_WORDS = (uint(THREADS_IN_WORKGROUP) + 31u) / 32u;
shared uint sReaches[MASK_WORDS];
shared uint sListed;
shared uint sTypes;
shared vec3 sBoxMin;
shared vec3 sBoxMax;
shared vec4 sSphere;

struct Froxel {
  vec3 boxMin;
  vec3 boxMax;
  vec3 centre;
  float radius;
};

float sliceDepth(uint slice, uint sliceCount) {
#ifdef ORTHOGRAPHIC_PROJECTION
  return clusterSliceDepthOrthographic(float(slice), float(sliceCount), uNearPlane, uFarPlane);
#else
  return clusterSliceDepth(float(slice), float(sliceCount), uNearPlane, uFarPlane, uLightsDepthDistributionFactor);
#endif
}

// Half width and height of the view's cross-section at a depth.
vec2 halfExtent(float depth) {
#ifdef ORTHOGRAPHIC_PROJECTION
  return 0.5 * vec2(uCameraWidth, uCameraHeight);
#else
  float halfHeight = depth * tan(0.5 * uFovY);
  return vec2(halfHeight * uAspect, halfHeight);
#endif
}

Froxel froxelBounds(uvec3 cell, uvec3 size) {
  // The cell in normalised-device units, moved into the frame centred on the view axis: the lens
  // shift moves the image by -2 offset.x and +2 offset.y.
  vec2 low = vec2(-1.0) + 2.0 * vec2(cell.xy) / vec2(size.xy) + vec2(2.0, -2.0) * uFilmOffset;
  vec2 high = low + 2.0 / vec2(size.xy);
  vec3 corners[8];
  for (uint face = 0u; face < 2u; ++face) {
    float depth = sliceDepth(cell.z + face, size.z);
    vec2 extent = halfExtent(depth);
    corners[face * 4u + 0u] = vec3(low * extent, -depth);
    corners[face * 4u + 1u] = vec3(vec2(high.x, low.y) * extent, -depth);
    corners[face * 4u + 2u] = vec3(high * extent, -depth);
    corners[face * 4u + 3u] = vec3(vec2(low.x, high.y) * extent, -depth);
  }
  Froxel froxel;
  froxel.boxMin = corners[0];
  froxel.boxMax = corners[0];
  froxel.centre = vec3(0.0);
  for (uint i = 0u; i < 8u; ++i) {
    froxel.boxMin = min(froxel.boxMin, corners[i]);
    froxel.boxMax = max(froxel.boxMax, corners[i]);
    froxel.centre += corners[i];
  }
  froxel.centre /= 8.0;
  froxel.radius = 0.0;
  for (uint i = 0u; i < 8u; ++i) {
    froxel.radius = max(froxel.radius, distance(froxel.centre, corners[i]));
  }
  return froxel;
}

bool sphereTouchesBox(vec3 centre, float radius, vec3 boxMin, vec3 boxMax) {
  vec3 outside = max(boxMin - centre, vec3(0.0)) + max(centre - boxMax, vec3(0.0));
  return dot(outside, outside) <= radius * radius;
}

// Whether the sphere lies wholly outside the cone of the apex, unit axis, half angle (cosine and
// sine, below 90 degrees) and length: outside the side surface, beyond the far cap, or behind the
// apex (Wronski, "Cull that cone", 2016).
bool coneMissesSphere(vec3 apex, vec3 axis, float cosHalf, float sinHalf, float range, vec3 centre, float radius) {
  vec3 v = centre - apex;
  float along = dot(v, axis);
  float across = sqrt(max(dot(v, v) - along * along, 0.0));
  bool outsideSide = cosHalf * across - along * sinHalf > radius;
  return outsideSide || along > radius + range || along < -radius;
}

bool lightReachesFroxel(GpuLightData light, Froxel froxel) {
  if (light.type == LIGHT_DIRECTIONAL) {
    return true;
  }
  float range = lightReach(light, uAttenuationThreshold);
  if (range < 0.0) {
    return false;
  }
  // Camera-relative first: precise for scenes far from the origin.
  vec3 position = mat3(uViewMatrix) * (light.position - uPos);
  if (!sphereTouchesBox(position, range, froxel.boxMin, froxel.boxMax)) {
    return false;
  }
  if (light.type == LIGHT_SPOT && light.cosHalfOuterAngle > 0.0) {
    vec3 axis = normalize(mat3(uViewMatrix) * light.direction);
    float cosHalf = min(light.cosHalfOuterAngle, 1.0);
    float sinHalf = sqrt(1.0 - cosHalf * cosHalf);
    return !coneMissesSphere(position, axis, cosHalf, sinHalf, range, froxel.centre, froxel.radius);
  }
  return true;
}

void main() {
  uvec3 size = gl_NumWorkGroups;
  uvec3 cell = gl_WorkGroupID;
  uint cluster = clusterIndex(cell, size);
  uint listStart = cluster * uint(MAX_LIGHTS_PER_FROXEL);
  uint thread = gl_LocalInvocationIndex;
  uint word = thread / 32u;
  uint bit = 1u << (thread % 32u);

  // The bounds once per cluster, shared by its threads.
  if (thread == 0u) {
    Froxel bounds = froxelBounds(cell, size);
    sBoxMin = bounds.boxMin;
    sBoxMax = bounds.boxMax;
    sSphere = vec4(bounds.centre, bounds.radius);
    sListed = 0u;
    sTypes = 0u;
  }
  if (thread < MASK_WORDS) {
    sReaches[thread] = 0u;
  }
  barrier();
  Froxel froxel = Froxel(sBoxMin, sBoxMax, sSphere.xyz, sSphere.w);

  // uNumLights is uniform, so every thread runs the same batches and meets every barrier.
  for (uint batch = 0u; batch < uNumLights; batch += uint(THREADS_IN_WORKGROUP)) {
    uint index = batch + thread;
    bool reaches = index < uNumLights && lightReachesFroxel(lights[index], froxel);
    if (reaches) {
      atomicOr(sReaches[word], bit);
    }
    barrier();
    if (reaches) {
      // The lights of lower threads in this batch come first.
      uint rank = bitCount(sReaches[word] & (bit - 1u));
      for (uint i = 0u; i < word; ++i) {
        rank += bitCount(sReaches[i]);
      }
      uint slot = sListed + rank;
      if (slot < uint(MAX_LIGHTS_PER_FROXEL)) {
        visibleLights[listStart + slot] = int(index);
        atomicOr(sTypes, 1u << uint(lights[index].type & 3));
      }
    }
    barrier();
    if (thread == 0u) {
      uint found = 0u;
      for (uint i = 0u; i < MASK_WORDS; ++i) {
        found += bitCount(sReaches[i]);
        sReaches[i] = 0u;
      }
      sListed += found;
    }
    barrier();
  }

  if (thread == 0u) {
    uint listed = min(sListed, uint(MAX_LIGHTS_PER_FROXEL));
    if (listed < uint(MAX_LIGHTS_PER_FROXEL)) {
      visibleLights[listStart + listed] = -1;
    }
    uint flags = (sTypes & CLUSTER_TYPE_MASK) | (listed << CLUSTER_COUNT_SHIFT);
    if (sListed > uint(MAX_LIGHTS_PER_FROXEL)) {
      flags |= CLUSTER_OVERFLOW;
      atomicCounterIncrement(uOverflowingClusters);
    }
    clusterFlags[cluster] = flags;
  }
}
