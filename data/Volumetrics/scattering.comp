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

#include "data/Include/lighting.glsl"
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

// Irradiance of the light at the point (facing it) and the unit direction towards the light.
vec3 lightIrradiance(GpuLightData light, vec3 worldPos, out vec3 towardsLight) {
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
      scattered += phase * irradiance * transmittance;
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
