// Shadow lookups of the per-light shaders. The feature macros of the light shader variants pick
// the technique; the light record tells planar (spot), cascaded (directional) and dual-paraboloid
// maps apart:
//   FEATURE_USE_SHADOW_MAP_PLANAR / _ARRAY: depth layers of the shadow memory's 2D arrays,
//     "uShadowMap[0]" (compare sampler) rebound to the light's own array; the map's layer is the
//     record's buffer slot (+ cascade, + hemisphere, + cube face);
//   FEATURE_BIND_ALL_SHADOW_MAPS: every size slot of the shadow memory on its own element, picked
//     by the record's sampler index (the clustered shader);
//   FEATURE_BIND_DEPTH_SHADOW_MAP: also "uShadowMapDepth[0]" (raw depth) for the blocker search of
//     contact-hardening soft shadows; without it the array variant is the virtual cube of six
//     perspective layers ("lightViewMat[6]", "lightProjMat[6]"); with every slot bound a point or
//     area light without a paraboloid map has the virtual cube too (data/Include/virtualcube.glsl);
//   FEATURE_USE_SHADOW_MAP_CUBIC: a cube map of distance / far ("uShadowCubeMap", unit 13);
//   FEATURE_USE_SHADOW_BUFFER: a screen-space sum of per-sample visibilities ("uShadowBuffer",
//     unit 12) divided by "uNumShadowSamples";
//   DIRECTIONAL_LIGHT_ONLY (the directional light shader): with the arrays, the cascaded lookup
//     alone;
//   PLANAR_SHADOW_ONLY (the spot lights' variant) / PARABOLOID_SHADOW_ONLY (the dual-paraboloid
//     variants): with the arrays, the planar or the paraboloid lookup alone;
//   NO_PARABOLOID_SHADOWS / NO_VIRTUAL_CUBE_SHADOWS: a shader for every kind of light without the
//     paraboloid or the virtual-cube lookup, for a scene whose lights have none;
//   KALVO_SHADOW_SLOTS / KALVO_DEFAULT_SHADOW_SLOT: with every slot bound, the mask of the slots
//     the scene's shadowed lights use and the one read for any other index (all seven and 0 when
//     not given): the lookups read only those.
// Stored depths (one convention whatever the camera's, set by the shadow passes themselves,
// src/renderer/lights/detail/ShadowPassState.h): planar, cascaded and virtual-cube layers hold the
// window depth 0.5 ndc + 0.5 of their conventional projection under GL's default clip control,
// paraboloid layers (distance - near) / (far - near), cube maps distance / far; less is nearer, the
// maps are cleared to 1 and compared with GL_LESS.

#include "data/Include/lighting.glsl"

#if defined(FEATURE_USE_SHADOW_MAP_PLANAR) || defined(FEATURE_USE_SHADOW_MAP_ARRAY)
#define KALVO_SHADOW_ARRAY 1
uniform sampler2DArrayShadow uShadowMap[7];
#if defined(FEATURE_BIND_DEPTH_SHADOW_MAP)
uniform sampler2DArray uShadowMapDepth[7];
#endif
// With every slot bound (many lights in one draw) the record-based lookups serve every map kind.
#if defined(FEATURE_USE_SHADOW_MAP_ARRAY) && !defined(FEATURE_BIND_DEPTH_SHADOW_MAP) && \
    !defined(FEATURE_BIND_ALL_SHADOW_MAPS)
#define KALVO_VIRTUAL_CUBE 1
uniform mat4 lightViewMat[6];
uniform mat4 lightProjMat[6];
#endif
#endif

#if defined(FEATURE_USE_SHADOW_MAP_CUBIC)
layout(binding = 13) uniform samplerCubeShadow uShadowCubeMap;
#endif

#if defined(FEATURE_USE_SHADOW_BUFFER)
layout(binding = 12) uniform sampler2D uShadowBuffer;
uniform int uNumShadowSamples;
#endif

// Only the cascaded variant reads these.
uniform mat4 uSceneViewMatrix;

const vec2 POISSON_DISK[8] = vec2[](vec2(-0.7071, 0.7071), vec2(-0.0000, -0.8750), vec2(0.5303, 0.5303),
                                    vec2(-0.6250, -0.0000), vec2(0.3536, -0.3536), vec2(-0.0000, 0.3750),
                                    vec2(-0.1768, -0.1768), vec2(0.1250, 0.0000));

// The stored depth of a projected map for an NDC depth of its projection.
float shadowMapDepth(float ndcZ) { return ndcZ * 0.5 + 0.5; }

float slopeScaledBias(GpuLightData light, float NoL) {
  float cosTheta = clamp(NoL, 0.05, 1.0);
  float tanTheta = sqrt(1.0 - cosTheta * cosTheta) / cosTheta;
  return light.absoluteBias + clamp(light.slopeBias * tanTheta, 0.0, 10.0 * max(light.slopeBias, 1e-6)) + 1e-5;
}

#if !defined(KALVO_SHADOW_SLOTS)
#define KALVO_SHADOW_SLOTS 127
#define KALVO_DEFAULT_SHADOW_SLOT 0
#endif
// Whether a lookup has its own case for the slot (the default slot has none).
#define KALVO_SHADOW_CASE(i) (((KALVO_SHADOW_SLOTS >> (i)) & 1) != 0 && (i) != KALVO_DEFAULT_SHADOW_SLOT)

#if defined(KALVO_SHADOW_ARRAY)
// The light's own array: element 0, which the light model rebinds to it; with
// FEATURE_BIND_ALL_SHADOW_MAPS (the clustered shader, which lights many lights in one draw) every
// size slot of the shadow memory stays bound and the record's sampler index picks the element. A
// switch keeps each index a constant expression: sampler arrays may only be indexed uniformly.
float shadowCompareTap(GpuLightData light, vec4 coordinate) {
#if defined(FEATURE_BIND_ALL_SHADOW_MAPS)
  switch (light.shadowSamplerIndex) {
#if KALVO_SHADOW_CASE(1)
    case 1: return texture(uShadowMap[1], coordinate);
#endif
#if KALVO_SHADOW_CASE(2)
    case 2: return texture(uShadowMap[2], coordinate);
#endif
#if KALVO_SHADOW_CASE(3)
    case 3: return texture(uShadowMap[3], coordinate);
#endif
#if KALVO_SHADOW_CASE(4)
    case 4: return texture(uShadowMap[4], coordinate);
#endif
#if KALVO_SHADOW_CASE(5)
    case 5: return texture(uShadowMap[5], coordinate);
#endif
#if KALVO_SHADOW_CASE(6)
    case 6: return texture(uShadowMap[6], coordinate);
#endif
#if KALVO_SHADOW_CASE(0)
    case 0: return texture(uShadowMap[0], coordinate);
#endif
    default: return texture(uShadowMap[KALVO_DEFAULT_SHADOW_SLOT], coordinate);
  }
#else
  return texture(uShadowMap[0], coordinate);
#endif
}

vec2 shadowTexelSize(GpuLightData light) {
#if defined(FEATURE_BIND_ALL_SHADOW_MAPS)
  switch (light.shadowSamplerIndex) {
#if KALVO_SHADOW_CASE(1)
    case 1: return 1.0 / vec2(textureSize(uShadowMap[1], 0).xy);
#endif
#if KALVO_SHADOW_CASE(2)
    case 2: return 1.0 / vec2(textureSize(uShadowMap[2], 0).xy);
#endif
#if KALVO_SHADOW_CASE(3)
    case 3: return 1.0 / vec2(textureSize(uShadowMap[3], 0).xy);
#endif
#if KALVO_SHADOW_CASE(4)
    case 4: return 1.0 / vec2(textureSize(uShadowMap[4], 0).xy);
#endif
#if KALVO_SHADOW_CASE(5)
    case 5: return 1.0 / vec2(textureSize(uShadowMap[5], 0).xy);
#endif
#if KALVO_SHADOW_CASE(6)
    case 6: return 1.0 / vec2(textureSize(uShadowMap[6], 0).xy);
#endif
#if KALVO_SHADOW_CASE(0)
    case 0: return 1.0 / vec2(textureSize(uShadowMap[0], 0).xy);
#endif
    default: return 1.0 / vec2(textureSize(uShadowMap[KALVO_DEFAULT_SHADOW_SLOT], 0).xy);
  }
#else
  return 1.0 / vec2(textureSize(uShadowMap[0], 0).xy);
#endif
}

#if defined(FEATURE_BIND_DEPTH_SHADOW_MAP)
// The four raw depths a filtered compare tap at the coordinate reads (with nearest filtering its
// one texel is among them).
vec4 shadowDepthQuad(GpuLightData light, vec3 coordinate) {
#if defined(FEATURE_BIND_ALL_SHADOW_MAPS)
  switch (light.shadowSamplerIndex) {
#if KALVO_SHADOW_CASE(1)
    case 1: return textureGather(uShadowMapDepth[1], coordinate);
#endif
#if KALVO_SHADOW_CASE(2)
    case 2: return textureGather(uShadowMapDepth[2], coordinate);
#endif
#if KALVO_SHADOW_CASE(3)
    case 3: return textureGather(uShadowMapDepth[3], coordinate);
#endif
#if KALVO_SHADOW_CASE(4)
    case 4: return textureGather(uShadowMapDepth[4], coordinate);
#endif
#if KALVO_SHADOW_CASE(5)
    case 5: return textureGather(uShadowMapDepth[5], coordinate);
#endif
#if KALVO_SHADOW_CASE(6)
    case 6: return textureGather(uShadowMapDepth[6], coordinate);
#endif
#if KALVO_SHADOW_CASE(0)
    case 0: return textureGather(uShadowMapDepth[0], coordinate);
#endif
    default: return textureGather(uShadowMapDepth[KALVO_DEFAULT_SHADOW_SLOT], coordinate);
  }
#else
  return textureGather(uShadowMapDepth[0], coordinate);
#endif
}
#endif

// Where a shadow lookup reads its map: the centre of its taps, the layer and the reference depth;
// the taps are kept within [low, high] (a virtual cube's face; unbounded elsewhere), and isLit
// marks a point outside every map, which is unshadowed.
struct ShadowCoordinate {
  vec2 uv;
  float layer;
  float reference;
  vec2 low;
  vec2 high;
  bool searchesBlockers;
  bool isLit;
};

const vec2 SHADOW_UNBOUNDED = vec2(3.0e38);

ShadowCoordinate shadowCoordinate(vec2 uv, float layer, float reference) {
  return ShadowCoordinate(uv, layer, reference, -SHADOW_UNBOUNDED, SHADOW_UNBOUNDED, true, false);
}

// Percentage-closer filtering around the coordinate; the linear compare sampler adds a 2 x 2
// bilinear tap. One loop serves the single tap (no sample radius) and the disk: a software
// rasteriser runs every branch for a group of pixels, so each texture read is written once, and
// the loop tests after its body, which saves the body that a loop testing first runs for the
// group once every pixel is done.
float filterShadow(ShadowCoordinate c, GpuLightData light) {
  vec2 texel = shadowTexelSize(light);
  float radius = light.sampleRadius;
  float reference = c.reference;
#if defined(FEATURE_BIND_DEPTH_SHADOW_MAP)
  if (c.searchesBlockers && radius > 0.0) {
    // Blocker search: receivers far behind their blockers get wider penumbrae. Each tap gathers
    // the four texels a filtered tap reads and blends them bilinearly; where no texel of any tap
    // lies in front of the receiver, the filter taps at the search radius all pass.
    float blockerSum = 0.0;
    float blockerCount = 0.0;
    bool isAnyTexelBlocking = false;
    for (int i = 0; i < 8; ++i) {
      vec2 tapUv = c.uv + POISSON_DISK[i] * radius * texel;
      vec4 quad = shadowDepthQuad(light, vec3(tapUv, c.layer));
      isAnyTexelBlocking = isAnyTexelBlocking || any(lessThan(quad, vec4(reference)));
      // Gather order: (0, 1), (1, 1), (1, 0), (0, 0) of the 2 x 2 footprint.
      vec2 f = fract(tapUv / texel - 0.5);
      float depth = mix(mix(quad.w, quad.z, f.x), mix(quad.x, quad.y, f.x), f.y);
      if (depth < reference) {
        blockerSum += depth;
        blockerCount += 1.0;
      }
    }
    if (!isAnyTexelBlocking) {
      return 1.0;
    }
    if (blockerCount > 0.0) {
      float blocker = blockerSum / blockerCount;
      radius *= clamp((reference - blocker) / max(blocker, 1e-4) * 8.0, 0.25, 2.0);
    }
  }
#endif
  bool isDisk = radius > 0.0;
  int tapCount = isDisk ? 8 : 1;
  float sum = 0.0;
  int i = 0;
  do {
    vec2 offset = isDisk ? POISSON_DISK[i] * radius * texel : vec2(0.0);
    sum += shadowCompareTap(light, vec4(clamp(c.uv + offset, c.low, c.high), c.layer, reference));
  } while (++i < tapCount);
  return sum / float(tapCount);
}

// The coordinate of P in a perspective or orthographic map; lit outside its frustum.
ShadowCoordinate projectedShadowCoordinate(mat4 viewProjection, vec3 P, float layer, float bias) {
  vec4 clip = viewProjection * vec4(P, 1.0);
  vec3 ndc = clip.xyz / clip.w;
  vec2 uv = ndc.xy * 0.5 + 0.5;
  ShadowCoordinate c = shadowCoordinate(uv, layer, shadowMapDepth(ndc.z) - bias);
  c.isLit = clip.w <= 0.0 || any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)));
  return c;
}

#include "data/Include/virtualcube.glsl"
#endif

#if defined(KALVO_SHADOW_ARRAY)
// Where P lies in the light's map, whatever its kind: the nearest cascade of a directional light,
// a hemisphere of a dual-paraboloid map, a virtual-cube face, or the one planar layer.
// The nearest cascade whose far split lies beyond the pixel; beyond the last one, unshadowed.
ShadowCoordinate cascadeShadowCoordinate(GpuLightData light, int lightIndex, vec3 P, float bias, float viewDepth) {
  int count = clamp(light.cascadeCount, 1, 8);
  int cascadeIndex = -1;
  for (int j = count - 1; j >= 0; --j) {
    if (viewDepth <= light.cascadeFarSplits[j]) {
      cascadeIndex = j;
    }
  }
  GpuCascadeData cascade = cascades[8 * lightIndex + max(cascadeIndex, 0)];
  ShadowCoordinate c = projectedShadowCoordinate(cascade.shadowProjection * cascade.shadowView, P,
                                                 float(light.shadowBufferSlot + cascadeIndex), bias);
  c.isLit = c.isLit || cascadeIndex < 0;
  return c;
}

ShadowCoordinate arrayShadowCoordinate(GpuLightData light, int lightIndex, vec3 P, float bias, float viewDepth) {
  GpuCascadeData first = cascades[8 * lightIndex];
#if !defined(PLANAR_SHADOW_ONLY) && !defined(PARABOLOID_SHADOW_ONLY)
  if (light.type == LIGHT_DIRECTIONAL) {
    return cascadeShadowCoordinate(light, lightIndex, P, bias, viewDepth);
  }
#endif
#if !defined(PLANAR_SHADOW_ONLY) && !defined(NO_PARABOLOID_SHADOWS)
  if (light.isDualParaboloid != 0) {
    vec3 v = (first.shadowView * vec4(P, 1.0)).xyz;
    float dist = length(v);
    vec3 u = v / max(dist, 1e-6);
    bool isSingle = light.type == LIGHT_AREA && light.oneSided != 0;
    float hemisphere = isSingle ? -1.0 : (u.z >= 0.0 ? 1.0 : -1.0);
    float layer = float(light.shadowBufferSlot) + (isSingle || hemisphere > 0.0 ? 0.0 : 1.0);
    vec2 uv = u.xy / (1.0 + hemisphere * u.z) * 0.5 + 0.5;
    float reference = (dist - light.shadowNear) / max(light.shadowFar - light.shadowNear, 1e-4);
    ShadowCoordinate c = shadowCoordinate(uv, layer, reference - bias);
    c.isLit = isSingle && u.z > 0.0;
    return c;
  }
#endif
#if defined(PARABOLOID_SHADOW_ONLY)
  // A record without a paraboloid map has nothing to look up in this variant.
  ShadowCoordinate unshadowed = shadowCoordinate(vec2(0.0), 0.0, 0.0);
  unshadowed.isLit = true;
  return unshadowed;
#else
#if defined(FEATURE_BIND_ALL_SHADOW_MAPS) && !defined(NO_VIRTUAL_CUBE_SHADOWS)
  if (light.type == LIGHT_POINT || light.type == LIGHT_AREA) {
    int face = virtualCubeFace(P - light.position);
    return virtualCubeCoordinate(light, P, bias, first.shadowProjection * virtualCubeFaceView(light.position, face), face);
  }
#endif
  return projectedShadowCoordinate(first.shadowProjection * first.shadowView, P, float(light.shadowBufferSlot), bias);
#endif
}
#endif

// 1 lit, 0 shadowed (before the shadow colour). viewDepth is the positive view-space depth of P.
float shadowVisibility(GpuLightData light, int lightIndex, vec3 P, float NoL, float viewDepth, ivec2 pixel) {
  if (light.shadowType == 0) {
    return 1.0;
  }
  float bias = slopeScaledBias(light, NoL);
#if defined(FEATURE_USE_SHADOW_BUFFER)
  return saturate(texelFetch(uShadowBuffer, pixel, 0).r / float(max(uNumShadowSamples, 1)));
#elif defined(FEATURE_USE_SHADOW_MAP_CUBIC)
  vec3 d = P - light.position;
  float reference = length(d) / max(light.shadowFar, 1e-4) - bias;
  return texture(uShadowCubeMap, vec4(d, reference));
#elif defined(KALVO_VIRTUAL_CUBE)
  int face = virtualCubeFace(P - light.position);
  return virtualCubeShadow(light, P, bias, lightProjMat[face] * lightViewMat[face], face);
#elif defined(KALVO_SHADOW_ARRAY) && defined(DIRECTIONAL_LIGHT_ONLY)
  ShadowCoordinate c = cascadeShadowCoordinate(light, lightIndex, P, bias, viewDepth);
  return c.isLit ? 1.0 : filterShadow(c, light);
#elif defined(KALVO_SHADOW_ARRAY)
  ShadowCoordinate c = arrayShadowCoordinate(light, lightIndex, P, bias, viewDepth);
  return c.isLit ? 1.0 : filterShadow(c, light);
#else
  return 1.0;
#endif
}

vec3 shadowTransmission(GpuLightData light, float visibility) {
  return light.applyShadowColor != 0 ? mix(light.shadowColor, vec3(1.0), visibility) : vec3(visibility);
}
