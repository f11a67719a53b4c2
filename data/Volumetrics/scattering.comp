// Volumetric scattering: the light every froxel scatters towards the camera, one invocation per
// froxel (data/Include/froxels.glsl gives the grid). Writes rgb = the in-scattered radiance per
// unit of extinction (sum over the froxel's lights of phase * E, E = pi * I * C * attenuation in
// the renderer's light units, dimmed by the light's extinction map), a = the media density of the
// froxel ("uMediaTexture" red), so the accumulation scales both by the frame's density scale.
//
// The lights are the clustered culling's lists (data/Include/clusters.glsl): the froxel's centre
// is projected with the light clusters' own camera ("uLightCluster..."), which covers the
// overscanned frustum. Lights whose extinction map belongs to another pass of the multi-pass
// extinction helper are left to that pass: pass 0 adds every other light, each later pass adds
// the input ("uScatteringTextureInput", the previous pass's output) and its own lights. The last
// pass ("uNumPasses") blends the result with the reprojected history of this view
// ("uScatteringTexturePreviousFrame") by "uReprojectionFactor" (0: the history is replaced).
// Phase: Henyey-Greenstein with the media's asymmetry ("uMediaTexture" green).
//
// Shadows: every size array of the shadow memory is bound ("uShadowMap[i]" compare and
// "uShadowMapDepth[i]" raw depth, FEATURE_BIND_ALL_SHADOW_MAPS) and the light record picks its
// own, so one dispatch shadows the froxels of every light: spot lights through their planar map,
// directional lights through the cascade of the froxel's view depth, point and area lights through
// their dual-paraboloid layers. A light shadows its volumetric light only with "CastObjectShadows";
// "ApplyShadowColor" tints the shadowed part. A froxel has no surface, so the slope-scaled part of
// the bias goes (DISABLE_SHADOW_BIAS): only the light's absolute bias is kept. The filter disks
// turn per froxel (the shadow include's noise of the froxel's cell, its slices laid side by side)
// and from one run to the next ("uShadowSampleIndex", the run's frame number), so the runs the
// scattering history averages converge in a shaft's penumbra.

// The shadow memory binds its raw-depth arrays beside the compare ones; with them the array
// variant of data/Include/shadows.glsl reads the light's own layers (not the per-light virtual cube).
#define FEATURE_BIND_DEPTH_SHADOW_MAP
#include "data/Include/lighting.glsl"
#include "data/Include/shadows.glsl"
#include "data/Include/lightsample.glsl"
#include "data/Include/clusters.glsl"
#include "data/Include/froxels.glsl"
#include "data/Include/extinction.glsl"

#ifndef THREADS_IN_WORKGROUP_PER_DIMENSION
#define THREADS_IN_WORKGROUP_PER_DIMENSION 8
#endif

layout(local_size_x = THREADS_IN_WORKGROUP_PER_DIMENSION, local_size_y = THREADS_IN_WORKGROUP_PER_DIMENSION,
       local_size_z = THREADS_IN_WORKGROUP_PER_DIMENSION) in;

layout(std430, binding = 2) readonly buffer VisibleLights { int visibleLights[]; };
layout(std430, binding = 3) readonly buffer ClusterFlags { uint clusterFlags[]; };

layout(binding = 0, rgba16f) uniform writeonly image3D scatteringOutputImage;

uniform sampler3D uScatteringTexturePreviousFrame;
uniform sampler3D uMediaTexture;
uniform sampler3D uScatteringTextureInput;

uniform float uNearPlane;
uniform float uFarPlane;
uniform vec3 uPos;
uniform vec2 uFilmOffset;
uniform vec2 uLightFilmOffset;
uniform mat4 uViewMatrix;
uniform uint uMaxLightsPerCluster;
uniform vec3 uLightClusterSize;
uniform float uVolumetricsRange;
uniform uint uFrameNumber;
uniform mat4 uViewMatrixPreviousFrame;
uniform mat4 uProjectionMatrixPreviousFrame;
uniform float uReprojectionFactor;
uniform float uJitterFactor;
uniform float uVolumetricsDepthDistributionFactor;
uniform uint uNumPasses;
#ifdef ORTHOGRAPHIC_PROJECTION
uniform float uCameraWidth;
uniform float uCameraHeight;
uniform vec2 uCameraCenter;
uniform float uLightClusterCameraWidth;
uniform float uLightClusterCameraHeight;
#else
uniform float uFovY;
uniform float uAspect;
uniform float uLightClusterFovY;
uniform float uLightClusterAspect;
uniform float uLightsDepthDistributionFactor;
#endif

float henyeyGreenstein(float cosTheta, float g) {
  float g2 = g * g;
  return (1.0 - g2) / (4.0 * PI * pow(max(1.0 + g2 - 2.0 * g * cosTheta, 1e-6), 1.5));
}

// The light cluster holding a view-space point.
uvec3 lightClusterOf(vec3 viewPos) {
  uvec3 size = uvec3(max(uLightClusterSize, vec3(1.0)));
  float depth = -viewPos.z;
#ifdef ORTHOGRAPHIC_PROJECTION
  vec2 ndc = viewPos.xy / (0.5 * vec2(uLightClusterCameraWidth, uLightClusterCameraHeight)) +
             vec2(-2.0 * uLightFilmOffset.x, 2.0 * uLightFilmOffset.y);
  uint slice = clusterSliceOfDepthOrthographic(depth, size.z, uNearPlane, uFarPlane);
#else
  float t = tan(uLightClusterFovY * 0.5);
  vec2 slope = viewPos.xy / max(depth, 1e-6);
  vec2 ndc = vec2(slope.x / (t * uLightClusterAspect) - 2.0 * uLightFilmOffset.x, slope.y / t + 2.0 * uLightFilmOffset.y);
  uint slice = clusterSliceOfDepth(depth, size.z, uNearPlane, uFarPlane, uLightsDepthDistributionFactor);
#endif
  return clusterOfPixel(ndc * 0.5 + 0.5, slice, size);
}

// Solid angle of a convex planar polygon seen from P: its fan of spherical triangles (Van Oosterom
// and Strackee's formula).
float polygonSolidAngle(LtcPolygon polygon, vec3 P) {
  vec3 a = normalize(polygon.points[0] - P);
  float solidAngle = 0.0;
  for (int i = 1; i + 1 < polygon.count; ++i) {
    vec3 b = normalize(polygon.points[i] - P);
    vec3 c = normalize(polygon.points[i + 1] - P);
    solidAngle += 2.0 * atan(abs(dot(a, cross(b, c))), 1.0 + dot(a, b) + dot(b, c) + dot(c, a));
  }
  return solidAngle;
}

// The light arriving at the point from all directions (fluence, the integral of radiance over the
// sphere; for a light from one direction its irradiance facing it) and the unit direction towards
// the light. An area light of radiance I * C seen under the solid angle omega brings I * C * omega:
// a medium has no surface, so its light is not cosine-weighted, and the phase function is taken
// at the light's centre (the light is small against the phase lobe).
vec3 lightIrradiance(GpuLightData light, vec3 worldPos, out vec3 towardsLight) {
  if (light.type == LIGHT_AREA) {
    vec3 toPoint = worldPos - light.position;
    float dist = length(toPoint);
    towardsLight = -toPoint / max(dist, 1e-6);
    if (light.oneSided != 0 && dot(toPoint, normalize(light.direction)) <= 0.0) {
      return vec3(0.0);
    }
    float solidAngle = polygonSolidAngle(areaLightPolygon(light, worldPos), worldPos);
    return light.intensity * light.color * areaLightAttenuation(light, dist) * solidAngle;
  }
  if (light.type == LIGHT_DIRECTIONAL) {
    towardsLight = -normalize(light.direction);
    return PI * light.intensity * light.color;
  }
  vec3 d = light.position - worldPos;
  float dist = length(d);
  towardsLight = d / max(dist, 1e-6);
  float attenuation = distanceAttenuation(light, dist) * spotConeFactor(light, towardsLight);
  return PI * light.intensity * light.color * attenuation;
}

// The part of the light that reaches the froxel past the shadow casters.
vec3 froxelShadow(GpuLightData light, int lightIndex, vec3 worldPos, float viewDepth, ivec2 noiseCell) {
  if (light.castObjectShadows == 0 || light.shadowType == 0 || light.shadowSamplerIndex < 0) {
    return vec3(1.0);
  }
  vec3 L = light.type == LIGHT_DIRECTIONAL ? -normalize(light.direction) : normalize(light.position - worldPos);
#if defined(DISABLE_SHADOW_BIAS)
  const vec3 N = vec3(0.0);  // no surface, no slope: the bias is the absolute one
#else
  // The bias of a surface at 60 degrees to the light (N . L = 0.5), its normal offset taken
  // towards the light: a froxel has no side to move off to.
  vec3 N = 0.5 * L;
#endif
  float visibility = shadowVisibility(light, lightIndex, worldPos, N, L, viewDepth, noiseCell);
  return shadowTransmission(light, visibility);
}

void main() {
  ivec3 cell = ivec3(gl_GlobalInvocationID);
  ivec3 grid = imageSize(scatteringOutputImage);
  if (any(greaterThanEqual(cell, grid))) {
    return;
  }
#ifdef ORTHOGRAPHIC_PROJECTION
  vec4 frustum = vec4(uCameraWidth, uCameraHeight, uCameraCenter);
  float k = 1.0;
#else
  vec4 frustum = vec4(uFovY, uAspect, 0.0, 0.0);
  float k = uVolumetricsDepthDistributionFactor;
#endif
  vec3 position = (vec3(cell) + 0.5 + froxelJitter(uFrameNumber, uJitterFactor)) / vec3(grid);
  vec3 viewPos = froxelViewPosition(position.xy, position.z, uNearPlane, uVolumetricsRange, k, frustum, uFilmOffset);
  vec3 worldPos = (inverse(uViewMatrix) * vec4(viewPos, 1.0)).xyz;
  vec3 towardsCamera = normalize(uPos - worldPos);

  // The cell's slices side by side: every froxel of the grid has a cell of its own in the noise.
  ivec2 noiseCell = ivec2(cell.x + cell.z * grid.x, cell.y);
  vec2 media = texelFetch(uMediaTexture, cell, 0).rg;
  vec3 scattered = vec3(0.0);
  if (media.r > 0.0) {
    uvec3 cluster = lightClusterOf(viewPos);
    uint first = clusterIndex(cluster, uvec3(max(uLightClusterSize, vec3(1.0)))) * uMaxLightsPerCluster;
    for (uint i = 0u; i < uMaxLightsPerCluster; ++i) {
      int lightIndex = visibleLights[first + i];
      if (lightIndex < 0) {
        break;
      }
      GpuLightData light = lights[lightIndex];
      if (light.castVolumetricLight == 0) {
        continue;
      }
      bool isInPass = extinctionSlot(light) >= 0;
      if (!isInPass && (uCurrentPass != 0u || hasExtinctionPass(light))) {
        continue;
      }
      vec3 towardsLight;
      vec3 irradiance = lightIrradiance(light, worldPos, towardsLight);
      // Both directions point away from the sample: forward scattering is cos = -1 between them.
      float phase = henyeyGreenstein(dot(-towardsLight, towardsCamera), media.g);
      float transmittance = isInPass ? extinctionTransmittance(light, lightIndex, worldPos) : 1.0;
      vec3 shadow = froxelShadow(light, lightIndex, worldPos, -viewPos.z, noiseCell);
      scattered += phase * irradiance * transmittance * shadow;
    }
  }
  vec4 result = vec4(scattered, media.r);
  if (uCurrentPass > 0u) {
    result.rgb += texelFetch(uScatteringTextureInput, cell, 0).rgb;
  }
  if (uCurrentPass + 1u >= max(uNumPasses, 1u) && uReprojectionFactor > 0.0) {
    vec4 previousClip = uProjectionMatrixPreviousFrame * uViewMatrixPreviousFrame * vec4(worldPos, 1.0);
    vec3 previousView = (uViewMatrixPreviousFrame * vec4(worldPos, 1.0)).xyz;
    if (previousClip.w != 0.0) {
      vec3 previous = froxelOfViewPosition(previousView, uNearPlane, uVolumetricsRange, k, frustum, uFilmOffset);
      if (all(greaterThanEqual(previous, vec3(0.0))) && all(lessThanEqual(previous, vec3(1.0)))) {
        vec4 history = texture(uScatteringTexturePreviousFrame, previous);
        result = mix(result, history, uReprojectionFactor);
      }
    }
  }
  imageStore(scatteringOutputImage, cell, result);
}
