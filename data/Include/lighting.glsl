// Light records and light units shared by every lighting shader.
//
// Light units (one convention for every shader of the renderer):
//   A light of Intensity I and Color C makes a white Lambertian surface facing it, at the
//   attenuation's reference, show radiance I * C. Its irradiance is therefore
//       E = pi * I * C * attenuation * cos(theta),
//   the diffuse term is albedo / pi * E = albedo * I * C * attenuation * cos(theta), and specular
//   uses the same E: L_spec = D * V * F * E. Image-based light multiplies the spherical-harmonic
//   irradiance by albedo / pi ("u_lambertBRDF"), so a uniform environment of radiance L shows
//   albedo * L.
//   Area lights: Intensity is the emitted radiance of the light's surface; the irradiance is
//   pi * I * C * (LTC form factor), the form factor being the cosine-weighted solid angle of the
//   light's polygon over pi (1 for a surface covered by the light). The form factor falls off with
//   the distance by itself, so of the falloff types below an area light honours the linear one
//   (a window on top) and none, and takes the inverse-square ones as none (areaLightAttenuation).
//
// Attenuation ("FalloffType", d = distance to the light, R = the reference distance: the host's
// falloff radius "Falloff".y when it is positive, else "CustomAttenuation"):
//   0 none: 1 everywhere;
//   1 linear: 1 up to Falloff.x, falling linearly to 0 at Falloff.y;
//   2 inverse square: (R / d)^2, so the light shows I * C at the distance R and falls off
//     physically beyond it, with no cut;
//   3 inverse square clamped: as 2 but never above 1.
//   Every type is then multiplied by "AttenuationMultiplier" and by the near and far clip fades.
//   Spot lights add the cone factor smoothstep(cos(outer / 2), cos(inner / 2), cos angle).
//   Directional lights are not attenuated.
//
// Reach: a local light is culled (clusters, scissor, discard) where its radiance scale
// I * max(C) * attenuation falls below LIGHT_REACH_RADIANCE; lightReach gives that distance and
// src/renderer/lights/LightReach.cpp computes the same on the CPU (a table test keeps them equal).
//
// Outputs of the light accumulation ("Light & Shadow", blended by the deferred light pass):
//   0 diffuse: E / pi * visibility, without albedo (composition multiplies by it); a specular
//     layer adds its lobe on top (f = rho / pi + D V F) and takes nothing from the diffuse;
//   1 specular: D * V * F * E * visibility, final radiance;
//   2 shadow: the visibility (multiplied over lights; 1 for unshadowed lights), for display only:
//     0 and 1 already carry each light's own visibility;
//   3 volumetric light: 0 from the per-light shaders;
//   4 debug: (visibility, NoL, attenuation, 1), not blended.

#include "data/Include/common.glsl"

struct GpuLightData {
  uint idHigh;
  uint idLow;
  int diffuseEnabled;
  int specularEnabled;
  int type;  // 0 point, 1 spot, 2 directional, 3 area
  int pad0;
  int pad1;
  int pad2;
  vec3 position;
  float pad3;
  vec3 scale;
  float pad4;
  vec3 direction;
  float pad5;
  vec3 up;
  float pad6;
  vec3 right;
  float pad7;
  mat4 inverseWorld;
  float intensity;
  float pad8;
  float pad9;
  float pad10;
  vec3 color;
  int oneSided;
  int photometricModeEnabled;  // read by no shader: Intensity means the same in either mode
  float customAttenuation;
  float attenuationMultiplier;
  int falloffType;
  vec2 falloff;
  int clipNearEnabled;
  int pad11;
  vec2 clipNearRange;
  int clipFarEnabled;
  int pad12;
  vec2 clipFarRange;
  int isSpot;
  float cosHalfInnerAngle;
  float cosHalfOuterAngle;
  float pad13;
  float pad14;
  float pad15;
  vec3 areaSize;
  int areaShape;  // 0 disk, 1 and 4 rectangle, 3 sphere
  int shadowSamplerIndex;
  int shadowBufferSlot;
  float shadowNear;
  float shadowFar;
  int shadowType;
  int isDualParaboloid;
  float absoluteBias;
  float slopeBias;
  float sampleRadius;
  int sizeReference;
  int shadowFilter;       // kind | taps << 8 | contact hardening << 16 (ShadowFilterTable.h)
  float shadowLightSize;  // penumbra source: diameter (scene units), or radians for the sun
  vec3 shadowColor;
  int cascadeCount;
  vec4 cascadeFarSplits[2];  // eight floats: read through cascadeFarSplit (one layout in both block kinds)
  float cascadeSplitMultiple;
  int castVolumetricLight;
  int castObjectShadows;
  int applyShadowColor;
  int extinctionEnabled;
  int pad18;
  int pad19;
  int pad20;
  vec3 volumetricResolution;
  float extinctionShadowRange;
  float subsurfaceScale;
  int shadowTexelDebugMode;
  int debugCascadeRanges;
  int debugShadowInfluence;
};

struct GpuCascadeData {
  mat4 volumetricView;
  mat4 volumetricProjection;
  mat4 shadowView;
  mat4 shadowProjection;
  float depthExtent;
};

layout(std430, binding = 0) readonly buffer LightBuffer { GpuLightData lights[]; };
layout(std430, binding = 1) readonly buffer CascadeBuffer { GpuCascadeData cascades[]; };

// LIGHT_RECORD(i) and CASCADE_RECORD(i, c) are the records a shader lights with. By default they
// are the storage buffers' (i a light-buffer index). A shader that defines
// KALVO_DRAW_LIGHT_RECORDS (the per-light shaders) lights the lights of one draw instead, copied
// by the deferred light pass into two uniform blocks (i the light's place in the draw, below
// KALVO_MAX_DRAW_LIGHTS; each light's eight cascades follow one another): every pixel of a draw
// reads the same record there, which the software rasteriser loads once for a group of pixels
// where it loads a storage buffer's word per pixel. Both block kinds hold the records alike
// (std140 and std430 agree on these structures: no array of scalars).
#if defined(KALVO_DRAW_LIGHT_RECORDS)
// 7 lights of 8 cascades (272 bytes each) keep the cascade block within the 16 KiB every GL 4.5
// implementation takes.
#define KALVO_MAX_DRAW_LIGHTS 7
layout(std140, binding = 0) uniform DrawLightRecords { GpuLightData drawLights[KALVO_MAX_DRAW_LIGHTS]; };
layout(std140, binding = 1) uniform DrawCascadeRecords { GpuCascadeData drawCascades[8 * KALVO_MAX_DRAW_LIGHTS]; };
// How many lights the draw holds.
uniform int uDrawLightCount;
#define LIGHT_RECORD(i) drawLights[i]
#define CASCADE_RECORD(i, c) drawCascades[8 * (i) + (c)]
#else
#define LIGHT_RECORD(i) lights[i]
#define CASCADE_RECORD(i, c) cascades[8 * (i) + (c)]
#endif

// The far end of cascade i (of 8), in view depth.
float cascadeFarSplit(GpuLightData light, int i) { return light.cascadeFarSplits[i >> 2][i & 3]; }

const int LIGHT_POINT = 0;
const int LIGHT_SPOT = 1;
const int LIGHT_DIRECTIONAL = 2;
const int LIGHT_AREA = 3;

float fadeIn(float x, vec2 range) {
  return range.y > range.x ? saturate((x - range.x) / (range.y - range.x)) : step(range.x, x);
}

// The distance at which the inverse-square falloffs give exactly I * C.
float falloffReference(GpuLightData light) {
  return light.falloff.y > 0.0 ? light.falloff.y : max(light.customAttenuation, 1e-4);
}

float distanceAttenuation(GpuLightData light, float d) {
  float attenuation = 1.0;
  if (light.falloffType == 1) {
    attenuation = 1.0 - fadeIn(d, light.falloff);
  } else if (light.falloffType == 2 || light.falloffType == 3) {
    float reference = falloffReference(light);
    attenuation = (reference * reference) / max(d * d, 1e-8);
    if (light.falloffType == 3) {
      attenuation = min(attenuation, 1.0);
    }
  }
  attenuation *= light.attenuationMultiplier;
  if (light.clipNearEnabled != 0) {
    attenuation *= fadeIn(d, light.clipNearRange);
  }
  if (light.clipFarEnabled != 0) {
    attenuation *= 1.0 - fadeIn(d, light.clipFarRange);
  }
  return attenuation;
}

// An area light's attenuation on top of its form factor: the linear window, the multiplier and the
// clip fades; the inverse-square types would count the distance a second time.
float areaLightAttenuation(GpuLightData light, float d) {
  GpuLightData windowOnly = light;
  if (windowOnly.falloffType != 1) {
    windowOnly.falloffType = 0;
  }
  return distanceAttenuation(windowOnly, d);
}

// Where a fade of fadeIn's range has fully faded out.
float fadeOutEnd(vec2 range) { return range.y > range.x ? range.y : range.x; }

const float LIGHT_RANGE_UNBOUNDED = 3.0e38;
// About 1/1024: below a thousandth of the unit radiance a light adds nothing a display shows.
const float LIGHT_REACH_RADIANCE = 0.001;

// The distance from the light beyond which its radiance scale I * max(C) * distanceAttenuation
// stays below the threshold: where the light is cut off. An upper bound: the near clip only lowers
// the attenuation further. Negative when the light never reaches the threshold,
// LIGHT_RANGE_UNBOUNDED when it never falls below it.
float lightReach(GpuLightData light, float radianceThreshold) {
  // A negative intensity darkens by the same amount a positive one lights.
  float peak = abs(light.intensity) * max(light.color.r, max(light.color.g, light.color.b)) * light.attenuationMultiplier;
  if (peak <= 0.0) {
    return -1.0;
  }
  // What the falloff alone must reach for the radiance to reach the threshold.
  float t = max(radianceThreshold, 0.0) / peak;
  float range = LIGHT_RANGE_UNBOUNDED;
  if (light.type == LIGHT_AREA && light.falloffType != 1) {
    // The form factor of the light's area A is at most 1, and at most A / (pi d^2) at the distance d
    // from its nearest point, which lies within the half diagonal h of the centre.
    if (t > 1.0) {
      return -1.0;
    }
    vec2 size = light.areaSize.xy;
    float area = light.areaShape == 3 ? PI * 0.25 * size.x * size.x
                                      : (light.areaShape == 0 ? PI * 0.25 * size.x * size.y : size.x * size.y);
    float halfDiagonal = light.areaShape == 3 ? 0.5 * size.x : 0.5 * length(size);
    if (t > 0.0) {
      range = sqrt(area / (PI * t)) + halfDiagonal;
    }
  } else if (light.falloffType == 1) {
    if (t > 1.0) {
      return -1.0;
    }
    vec2 falloff = light.falloff;
    range = falloff.y > falloff.x ? falloff.y - t * (falloff.y - falloff.x) : falloff.x;
  } else if (light.falloffType == 2 || light.falloffType == 3) {
    if (light.falloffType == 3 && t > 1.0) {
      return -1.0;
    }
    if (t > 0.0) {
      range = falloffReference(light) / sqrt(t);
    }
  } else if (t > 1.0) {
    return -1.0;
  }
  if (light.clipFarEnabled != 0) {
    range = min(range, fadeOutEnd(light.clipFarRange));
  }
  return range;
}

// True where a local light is cut off at P: beyond its reach, or it reaches nowhere. A directional
// light reaches everywhere.
bool isBeyondReach(GpuLightData light, vec3 P) {
  if (light.type == LIGHT_DIRECTIONAL) {
    return false;
  }
  float reach = lightReach(light, LIGHT_REACH_RADIANCE);
  return reach < 0.0 || distance(P, light.position) > reach;
}

float spotConeFactor(GpuLightData light, vec3 towardsLight) {
  if (light.isSpot == 0) {
    return 1.0;
  }
  float cosAngle = dot(-towardsLight, normalize(light.direction));
  return smoothstep(light.cosHalfOuterAngle, max(light.cosHalfInnerAngle, light.cosHalfOuterAngle + 1e-4), cosAngle);
}
