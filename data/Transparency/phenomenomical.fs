// Accumulation of one transparent surface into the seven buffers of the transparent G-buffer, after
// the phenomenological scattering model of McGuire and Mara: no sorting, every buffer has a blend
// equation that is independent of the drawing order.
//
// Per fragment: coverage a ("uOpacity"), transmission t (rgb filter of the covered part,
// "uTransmissionColor"), collimation c (1 clear, 0 frosted), the lit radiance of the surface
// (diffuse Ld, specular Ls) and z, its positive view depth; a' = a (1 - mean t) is the part of the
// view the surface hides.
//   0 accumulation (ONE, ONE):               (a (1 - t) Ld + a' Ls, a') * w, w the depth weight
//   1 reflection (ONE, ONE):                 (a mean(t) Ls + a E, a): light added on top, unhidden
//   2 modulation (ZERO, 1 - src; alpha ONE, ONE): rgb a (1 - t), giving beta = prod(1 - a (1 - t)),
//                                            the background's share; alpha D^2, the diffusion
//   3 refraction (ONE, ONE):                 (offset * a_t, a_t), a_t = a mean(t), the offset in
//                                            texture units of the background seen through it
//   4 environment refraction (ONE, ONE):     (environment along the refracted ray * a_t, a_t)
//   5 transmission (ZERO, SRC_COLOR):        1 - a: the background's share seen past every surface
//                                            without passing through any (neither bent nor blurred)
//   6 velocity (SRC_ALPHA, 1 - SRC_ALPHA):   (motion, 0, a), the motion blur's transparent motion
// data/Transparency/poitBlending.fs combines them with the opaque image.
//
// Variants: USE_CLUSTERED_LIGHTS walks the culled list of the fragment's cluster, else every light
// ("uLightCount"); FEATURE_VOLUMETRICS attenuates by the froxel transmittance and applies the
// extinction maps of the current pass's lights; ONLY_VOLUMETRIC_EXTINCTION draws only the
// correction of an extra extinction pass: each of its lights once more, times (T - 1), into
// buffers 0 and 1 (their alpha kept by the blend state), every other buffer left unchanged.
#include "data/Include/common.glsl"
#include "data/Include/polygon.glsl"
#include "data/PolygonObject/materialSurface.glsl"
#include "data/Include/environmentlight.glsl"
#include "data/Include/shadows.glsl"
#include "data/Include/lightsample.glsl"
#if defined(USE_CLUSTERED_LIGHTS)
#include "data/Include/clusters.glsl"
#endif

// The depth test (against the opaque depth, writes off) runs before this shader, not after it.
layout(early_fragment_tests) in;

in VertexData { KALVO_VERTEX_DATA_MEMBERS } fsIn;

layout(location = 0) out vec4 outAccumulation;
layout(location = 1) out vec4 outReflection;
layout(location = 2) out vec4 outModulation;
layout(location = 3) out vec3 outRefraction;
layout(location = 4) out vec4 outEnvironmentRefraction;
layout(location = 5) out vec4 outTransmission;
layout(location = 6) out vec4 outVelocity;

uniform mat4 uInverseProjectionMatrix;
uniform float uNearPlane;
uniform float uFarPlane;
uniform int uDistributionFunction;

uniform sampler2D uGBuffer2;  // opaque surface: material row, object id
uniform sampler2D uGBuffer4;  // opaque surface: world position

uniform int uEnableIbl;
uniform float uIblOcclusionAmount;  // occlusion needs the opaque AO, which a transparent surface has not
uniform vec3 u_lambertBRDF;
uniform vec3 u_light_SHCoeff0_r, u_light_SHCoeff0_g, u_light_SHCoeff0_b;
uniform vec3 u_light_SHCoeff1_r, u_light_SHCoeff1_g, u_light_SHCoeff1_b;
uniform vec3 u_light_SHCoeff2_r, u_light_SHCoeff2_g, u_light_SHCoeff2_b;

uniform float uThickness;
uniform float uEtaRatio;

uniform float uOpacity;
uniform int uUseOpacityTexture;
uniform sampler2D uOpacityTexture;
uniform float uOpacityTextureBrightness, uOpacityTextureContrast, uOpacityTextureGamma;
uniform int uOpacityTextureInvert;
uniform int uOpacityColorMixMode;
uniform float uOpacityMixStrength;
uniform vec4 uOpacityChannelSelection;
uniform vec3 uTransmissionColor;
uniform int uUseTransmissionTexture;
uniform sampler2D uTransmissionTexture;
uniform float uTransmissionTextureBrightness, uTransmissionTextureContrast, uTransmissionTextureGamma;
uniform int uTransmissionTextureInvert;
uniform int uTransmissionColorMixMode;
uniform float uTransmissionMixStrength;
uniform float uCollimation;
uniform int uUseCollimationTexture;
uniform sampler2D uCollimationTexture;
uniform float uCollimationTextureBrightness, uCollimationTextureContrast, uCollimationTextureGamma;
uniform int uCollimationTextureInvert;
uniform int uCollimationColorMixMode;
uniform float uCollimationMixStrength;
uniform vec4 uCollimationChannelSelection;

#if defined(USE_CLUSTERED_LIGHTS)
uniform vec3 uLightClusterSize;
uniform uint uMaxLightsPerCluster;
uniform float uLightsDepthDistributionFactor;
layout(std430, binding = 2) readonly buffer VisibleLights { int visibleLights[]; };
#else
uniform int uLightCount;
#endif

#if defined(FEATURE_VOLUMETRICS)
// The extinction maps of the current pass (data/Include/extinction.glsl) on storage binding 3, and
// the view's froxel grid (data/Include/froxels.glsl).
#define EXTINCTION_PASS_BINDING 3
#include "data/Include/extinction.glsl"
#include "data/Include/froxels.glsl"
uniform vec3 uVolumetricsClusterSize;
uniform float uVolumetricsRange;
uniform float uVolumetricsDepthDistributionFactor;
uniform vec4 uClipRect;
uniform sampler3D uScatteringTexture;  // rgb in-scattered radiance, a transmittance from the eye
#endif

// Diffuse irradiance of the spherical-harmonic environment (coefficients L00, L1-1, L10, L11,
// L2-2, L2-1, L20, L21, L22 over (1, y, z, x, xy, yz, 3z^2 - 1, xz, x^2 - y^2)), convolved with
// the clamped cosine (pi, 2 pi / 3, pi / 4 per band).
vec3 shIrradiance(vec3 n) {
  vec3 c[9];
  c[0] = vec3(u_light_SHCoeff0_r.x, u_light_SHCoeff0_g.x, u_light_SHCoeff0_b.x);
  c[1] = vec3(u_light_SHCoeff0_r.y, u_light_SHCoeff0_g.y, u_light_SHCoeff0_b.y);
  c[2] = vec3(u_light_SHCoeff0_r.z, u_light_SHCoeff0_g.z, u_light_SHCoeff0_b.z);
  c[3] = vec3(u_light_SHCoeff1_r.x, u_light_SHCoeff1_g.x, u_light_SHCoeff1_b.x);
  c[4] = vec3(u_light_SHCoeff1_r.y, u_light_SHCoeff1_g.y, u_light_SHCoeff1_b.y);
  c[5] = vec3(u_light_SHCoeff1_r.z, u_light_SHCoeff1_g.z, u_light_SHCoeff1_b.z);
  c[6] = vec3(u_light_SHCoeff2_r.x, u_light_SHCoeff2_g.x, u_light_SHCoeff2_b.x);
  c[7] = vec3(u_light_SHCoeff2_r.y, u_light_SHCoeff2_g.y, u_light_SHCoeff2_b.y);
  c[8] = vec3(u_light_SHCoeff2_r.z, u_light_SHCoeff2_g.z, u_light_SHCoeff2_b.z);
  float x = n.x, y = n.y, z = n.z;
  vec3 e = PI * 0.282095 * c[0];
  e += (2.0 * PI / 3.0) * 0.488603 * (c[1] * y + c[2] * z + c[3] * x);
  e += (PI / 4.0) * (1.092548 * (c[4] * x * y + c[5] * y * z + c[7] * x * z) + c[6] * (0.946176 * z * z - 0.315392) +
                     0.546274 * c[8] * (x * x - y * y));
  return max(e, vec3(0.0));
}

// The environment image alone along a direction (what a refracted ray sees of it).
vec3 environmentRadiance(vec3 direction, float lod) {
  if (uEnvironmentAvailable == 0) {
    return vec3(0.0);
  }
  return textureLod(uEnvironmentCubemap, uEnvironmentMatrix * direction, lod).rgb;
}

float selected(sampler2D map, vec2 uv, float brightness, float contrast, float gamma, int invert, vec4 selection) {
  return dot(adjustTexel(texture(map, uv), brightness, contrast, gamma, invert), selection);
}

vec2 toTexture(vec3 worldPosition) {
  vec4 clip = uProjectionMatrix * uViewMatrix * vec4(worldPosition, 1.0);
  return clip.xy / max(abs(clip.w), 1e-6) * sign(clip.w) * 0.5 + 0.5;
}

#if defined(FEATURE_VOLUMETRICS)
// Transmittance of the light's extinction map at P when the current pass carries it; -1 when not.
float passExtinction(GpuLightData light, int lightIndex, vec3 P) {
  return extinctionSlot(light) >= 0 ? extinctionTransmittance(light, lightIndex, P) : -1.0;
}

// The froxel's (in-scattering, transmittance) in front of a point at that view depth.
vec4 froxelScattering(vec2 screenUv, float viewDepth) {
  float w = froxelDepthToW(viewDepth, uNearPlane, uVolumetricsRange, uVolumetricsDepthDistributionFactor);
  return texture(uScatteringTexture, vec3(clamp(screenUv, 0.0, 1.0), w));
}
#endif

// Lights gathered per batch before they are shaded.
const int LIGHT_BATCH_SIZE = 8;

// False only where the light adds exactly nothing at P: beyond a local light's reach, outside a
// spot's cone, or (but for area lights, which light a whole hemisphere) behind the surface.
bool canLight(GpuLightData light, vec3 P, vec3 N) {
  if (light.type == LIGHT_DIRECTIONAL) {
    return dot(N, -normalize(light.direction)) > 0.0;
  }
  if (isBeyondReach(light, P)) {
    return false;
  }
  if (light.type == LIGHT_AREA) {
    return true;
  }
  // As sampleLight forms it: a cone factor or N.L of 0 makes both its terms 0.
  vec3 toLight = light.position - P;
  vec3 L = toLight / max(length(toLight), 1e-6);
  return dot(N, L) > 0.0 && spotConeFactor(light, L) > 0.0;
}

// Direct light of one light on the surface, its unshadowed sample given: the diffuse irradiance
// share (without albedo) and specular radiance, the shadow's visibility and, with volumetrics, the
// extinction applied.
void addLight(int lightIndex, LightSample lit, vec3 P, vec3 N, float viewDepth, bool onlyExtinction, inout vec3 diffuse,
              inout vec3 specular) {
  GpuLightData light = lights[lightIndex];
  // Out of the light's reach (range, cone, facing away) nothing changes: skip its extinction and
  // shadow lookups, the dearest part of a light.
  if (all(equal(lit.diffuse + lit.specular, vec3(0.0)))) {
    return;
  }
  float extinction = 1.0;
#if defined(FEATURE_VOLUMETRICS)
  float passTransmittance = passExtinction(light, lightIndex, P);
  if (onlyExtinction) {
    if (passTransmittance < 0.0) {
      return;
    }
    // The first draw lit this light unattenuated; this one takes away what the medium absorbs.
    extinction = passTransmittance - 1.0;
  } else if (passTransmittance >= 0.0) {
    extinction = passTransmittance;
  }
#endif
  vec3 visibility = shadowTransmission(light, shadowVisibility(light, lightIndex, P, N, lit.L, viewDepth, ivec2(gl_FragCoord.xy)));
  if (light.diffuseEnabled != 0) {
    diffuse += lit.diffuse * visibility * extinction;
  }
  if (light.specularEnabled != 0) {
    specular += lit.specular * visibility * extinction;
  }
}

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec3 P = fsIn.worldPosition;

  // The opaque surface in front: without the opaque depth attached the depth test is off, so test
  // here too, before anything is evaluated for a fragment that cannot show.
  vec3 opaquePosition = texelFetch(uGBuffer4, pixel, 0).xyz;
  vec3 opaqueLookup = texelFetch(uGBuffer2, pixel, 0).yzw;
  bool hasOpaque = any(notEqual(opaqueLookup, vec3(0.0))) || dot(opaquePosition, opaquePosition) != 0.0;
  float viewDepth = max(-(uViewMatrix * vec4(P, 1.0)).z, 1e-4);
  float opaqueDepth = hasOpaque ? -(uViewMatrix * vec4(opaquePosition, 1.0)).z : 1e30;
  if (hasOpaque && opaqueDepth < viewDepth * (1.0 - 1e-4)) {
    discard;
  }
  // Drops what the material's mask cuts.
  MaterialSurface surface = evaluateMaterialSurface(P, fsIn.worldNormal, fsIn.worldTangent, fsIn.texCoord);

  float coverage = uOpacity;
  if (uUseOpacityTexture != 0) {
    float fromTexture = selected(uOpacityTexture, surface.uv, uOpacityTextureBrightness, uOpacityTextureContrast,
                                 uOpacityTextureGamma, uOpacityTextureInvert, uOpacityChannelSelection);
    coverage = mixColor(vec3(fromTexture), vec3(uOpacity), uOpacityColorMixMode, uOpacityMixStrength).x;
  }
  coverage = saturate(coverage);
  vec3 transmission = uTransmissionColor;
  if (uUseTransmissionTexture != 0) {
    vec3 t = adjust(texture(uTransmissionTexture, surface.uv).rgb, uTransmissionTextureBrightness,
                    uTransmissionTextureContrast, uTransmissionTextureGamma, uTransmissionTextureInvert);
    transmission = mixColor(t, uTransmissionColor, uTransmissionColorMixMode, uTransmissionMixStrength);
  }
  transmission = saturate(transmission);
  float collimation = uCollimation;
  if (uUseCollimationTexture != 0) {
    float fromTexture = selected(uCollimationTexture, surface.uv, uCollimationTextureBrightness,
                                 uCollimationTextureContrast, uCollimationTextureGamma, uCollimationTextureInvert,
                                 uCollimationChannelSelection);
    collimation = mixColor(vec3(fromTexture), vec3(uCollimation), uCollimationColorMixMode, uCollimationMixStrength).x;
  }
  collimation = saturate(collimation);

  vec3 N = surface.normal;
  vec3 V = surfaceViewVector(P);
  vec3 diffuse = vec3(0.0);
  vec3 specular = vec3(0.0);
#if defined(ONLY_VOLUMETRIC_EXTINCTION)
  const bool onlyExtinction = true;
#else
  const bool onlyExtinction = false;
#endif

  // The lights that can add anything here are gathered first, a batch at a time, and only they are
  // shaded. A software rasteriser runs every branch for a whole group of pixels and a loop until
  // no pixel of the group has an iteration left, so a light that a test inside the loop dropped
  // would still pay for its shadow lookups, and a loop that tests before its body pays for one
  // body more: the shading loop tests after it.
#if defined(USE_CLUSTERED_LIGHTS)
  uvec3 clusterSize = uvec3(max(uLightClusterSize, vec3(1.0)));
#if defined(ORTHOGRAPHIC_PROJECTION)
  uint slice = clusterSliceOfDepthOrthographic(viewDepth, clusterSize.z, uNearPlane, uFarPlane);
#else
  uint slice = clusterSliceOfDepth(viewDepth, clusterSize.z, uNearPlane, uFarPlane, uLightsDepthDistributionFactor);
#endif
  vec2 screenUv = gl_FragCoord.xy / vec2(textureSize(uGBuffer4, 0));
  uint first = clusterIndex(clusterOfPixel(screenUv, slice, clusterSize), clusterSize) * uMaxLightsPerCluster;
  uint listLength = uMaxLightsPerCluster;
#else
  uint listLength = uint(max(uLightCount, 0));
#endif
  bool hasSpecular = any(greaterThan(surface.f0, vec3(0.0)));
  ShadedSurface shaded = shadedSurface(N, V, surface.f0, surface.roughness, hasSpecular);
  vec2 dfg = splitSumScaleBias(max(dot(N, V), 1e-4), surface.roughness);
  shaded.energyCompensation = energyCompensation(surface.f0, dfg.x + dfg.y);
  shaded.clearCoat = saturate(uClearCoatStrength);
  shaded.clearCoatRoughness = surface.clearCoatRoughness;
  shaded.clearCoatNormal = surface.clearCoatNormal;
  uint next = 0u;
  do {
    int batch[LIGHT_BATCH_SIZE];
    int batchSize = 0;
    for (; next < listLength && batchSize < LIGHT_BATCH_SIZE; ++next) {
#if defined(USE_CLUSTERED_LIGHTS)
      int lightIndex = visibleLights[first + next];
      if (lightIndex < 0) {
        next = listLength;
        break;
      }
#else
      int lightIndex = int(next);
#endif
      if (canLight(lights[lightIndex], P, N)) {
        batch[batchSize++] = lightIndex;
      }
    }
    int k = 0;
    if (batchSize > 0) {
      do {
        LightSample lit = sampleLight(lights[batch[k]], P, shaded, uDistributionFunction);
        addLight(batch[k], lit, P, N, viewDepth, onlyExtinction, diffuse, specular);
      } while (++k < batchSize);
    }
  } while (next < listLength);

  float meanTransmission = dot(transmission, vec3(1.0 / 3.0));
  float hidden = coverage * (1.0 - meanTransmission);
  float refracting = coverage * meanTransmission;
  float windowDepth = PRYD_REVERSE_ZBUFFER == 1 ? 1.0 - gl_FragCoord.z : gl_FragCoord.z;
  // Nearer surfaces weigh more; the clamp keeps half floats from overflowing.
  float weight = clamp(max(hidden, 1e-3) * 1.0e3 * pow(1.0 - 0.99 * windowDepth, 3.0), 1.0e-2, 30.0);

#if defined(ONLY_VOLUMETRIC_EXTINCTION)
  vec3 diffuseRadiance = surface.albedo * diffuse;
  outAccumulation = vec4((coverage * (vec3(1.0) - transmission) * diffuseRadiance + hidden * specular) * weight, 0.0);
  outReflection = vec4(refracting * specular, 0.0);
  outModulation = vec4(0.0);
  outRefraction = vec3(0.0);
  outEnvironmentRefraction = vec4(0.0);
  outTransmission = vec4(1.0);
  outVelocity = vec4(0.0);
#else
  // The environment's light as the opaque surfaces' indirect light takes it (without occlusion,
  // which a transparent surface has not): the ambient colour and the image, under the clear coat.
  vec3 ambient = uAmbientColor;
  if (uEnableIbl != 0) {
    ambient += shIrradiance(uEnvironmentMatrix * N) * u_lambertBRDF;
  }
  vec3 environmentSpecular = hasSpecular ? environmentAlong(reflect(-V, N), surface.roughness) *
                                               (surface.f0 * dfg.x + dfg.y) * shaded.energyCompensation
                                         : vec3(0.0);
  ClearCoatEnvironment coat =
      clearCoatEnvironment(surface.clearCoatNormal, V, shaded.clearCoat, surface.clearCoatRoughness, 1.0, 1.0);
  vec3 diffuseRadiance = surface.albedo * (diffuse + ambient * coat.transmittance);
  specular += environmentSpecular * coat.transmittance + coat.specular;

  vec3 emitted = surface.emissive;
#if defined(FEATURE_VOLUMETRICS)
  vec4 medium = froxelScattering(gl_FragCoord.xy / vec2(textureSize(uGBuffer4, 0)), viewDepth);
  diffuseRadiance *= medium.a;
  specular *= medium.a;
  emitted *= medium.a;
#endif
  outAccumulation = vec4(coverage * (vec3(1.0) - transmission) * diffuseRadiance + hidden * specular, hidden) * weight;
  outReflection = vec4(refracting * specular + coverage * emitted, coverage);

  // Diffusion: frosted surfaces blur what lies behind them the more, the farther it is behind
  // and the nearer the surface is to the eye.
  float behind = hasOpaque ? max(opaqueDepth - viewDepth, 0.0) : 1e4;
  float deviation = 0.16 * coverage * (1.0 - collimation) * (1.0 - 0.1 / (0.1 + behind)) / viewDepth;
  outModulation = vec4(coverage * (vec3(1.0) - transmission), deviation * deviation);

  // Refraction: the background seen along the bent ray, where it has travelled through the object
  // (its size bounds the path) instead of straight on.
  vec3 incident = -V;
  vec3 bent = refract(incident, N, gl_FrontFacing ? uEtaRatio : 1.0 / max(uEtaRatio, 1e-4));
  if (dot(bent, bent) == 0.0) {
    bent = reflect(incident, N);
  }
  float travel = max(min(uThickness, hasOpaque ? length(opaquePosition - P) : uThickness), 0.0);
  vec2 offset = toTexture(P + bent * travel) - toTexture(P + incident * travel);
  outRefraction = vec3(offset * refracting, refracting);
  outEnvironmentRefraction = vec4(environmentRadiance(bent, (1.0 - collimation) * float(max(uEnvironmentCubemapMaxLod - 1, 0))) *
                                      refracting, refracting);
  outTransmission = vec4(vec3(1.0 - coverage), 1.0 - coverage);

  vec2 motion = (fsIn.currentClip.xy / fsIn.currentClip.w - fsIn.previousClip.xy / fsIn.previousClip.w) * 0.5;
  outVelocity = vec4(motion, 0.0, coverage);
#endif
}
