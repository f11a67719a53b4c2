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
//   NO_BLOCKER_SEARCH: with the depth map bound, no contact hardening (the blocker search), for
//     lights whose filter has a fixed radius (the per-light variants without "ContactHardening");
//   KALVO_SHADOW_SLOTS / KALVO_DEFAULT_SHADOW_SLOT: with every slot bound, the mask of the slots
//     the scene's shadowed lights use and the one read for any other index (all seven and 0 when
//     not given): the lookups read only those.
// Stored depths (one convention whatever the camera's, set by the shadow passes themselves,
// src/renderer/lights/detail/ShadowPassState.h): planar, cascaded and virtual-cube layers hold the
// window depth 0.5 ndc + 0.5 of their conventional projection under GL's default clip control,
// paraboloid layers (distance - near) / (far - near), cube maps distance / far; less is nearer, the
// maps are cleared to 1 and compared with GL_LESS.
//
// Bias, in world units at the receiver P, for every map kind (shadowReceiverPoint):
//   texel = the footprint of one map texel at P (orthographic: the cascade's width / resolution;
//     perspective: 2 w / (projection[0][0] resolution) at the light depth w; paraboloid:
//     2 d (1 + cos) / resolution at distance d and angle from the hemisphere's axis);
//   the lookup point moves off the surface along its normal by 1.5 texel * sin(theta), which clears
//   the depth a planar receiver at angle theta to the light gains across the 2 x 2 footprint of a
//   bilinear compare, and towards the light by texel * (1/2 + 1.5 tan(alpha)) (rounding, and for
//   perspective maps the view depth the receiver gains across that footprint at the angle alpha off
//   the map's axis) plus the record's small extra terms, both fractions of the map's depth range
//   (far - near of the light projection): "AbsoluteBias" and "SlopeBias" * tan(theta), the latter
//   at most 10 "SlopeBias";
//   the taps of the disk and of the blocker search compare with the receiver plane's own depth at
//   their offset (receiver-plane depth bias: the plane through the lookup point with the surface's
//   normal, mapped into the map), so a wide filter needs no larger offset and moves no shadow.
// Receivers without a normal (media samples) get only the terms towards the light.
//
// Filters (src/renderer/lights/ShadowFilterTable.h holds the table from shadow type and soft-shadow
// mode): the record's "shadowFilter" word names the tap pattern (one tap, a fixed or turned
// Poisson disk, a turned Vogel disk, a 3 x 3 grid), its tap count and contact hardening. A turned
// disk takes its angle from interleaved gradient noise of the pixel, moved for every sample of the
// frame ("uShadowSampleIndex"), so the samples' accumulation converges. A fixed filter's radius is
// "SampleRadius" texels (of the first cascade for the sun). Contact hardening works in linear
// depth (the distance from the light, or light-space depth for cascades): the blocker search
// covers the penumbra the nearest possible blocker would cast from the light's size (a diameter,
// or the sun's angular diameter), the mean blocker distance d_b gives the penumbra at the receiver
// d_r, w (d_r - d_b) / d_b (sun: 2 tan(theta / 2) (d_r - d_b)), and the filter is as wide; both are
// measured in texel footprints at the receiver and kept within SHADOW_MAX_FILTER_TEXELS. On a
// virtual cube the taps that pass a face's edge read the face they reach (virtualcube.glsl), and
// the pattern covers as wide an angle from the light in every direction (the penumbra of a sphere
// whatever the face and the angle off its axis). The cube map keeps the fixed filter.

#include "data/Include/lighting.glsl"

#if defined(FEATURE_USE_SHADOW_MAP_PLANAR) || defined(FEATURE_USE_SHADOW_MAP_ARRAY)
#define KALVO_SHADOW_ARRAY 1
uniform sampler2DArrayShadow uShadowMap[7];
// With every slot bound (many lights in one draw) the record-based lookups serve every map kind.
#if defined(FEATURE_USE_SHADOW_MAP_ARRAY) && !defined(FEATURE_BIND_DEPTH_SHADOW_MAP) && \
    !defined(FEATURE_BIND_ALL_SHADOW_MAPS)
#define KALVO_VIRTUAL_CUBE 1
uniform mat4 lightViewMat[6];
uniform mat4 lightProjMat[6];
#endif
// The raw depths of the blocker search (the point light model binds them for the virtual cube too).
#if defined(FEATURE_BIND_DEPTH_SHADOW_MAP) || defined(KALVO_VIRTUAL_CUBE)
#define KALVO_SHADOW_DEPTHS 1
uniform sampler2DArray uShadowMapDepth[7];
#endif
// Where a virtual cube can be looked up, its filter taps cross from one face to the next.
#if defined(KALVO_VIRTUAL_CUBE) || \
    (defined(FEATURE_BIND_ALL_SHADOW_MAPS) && !defined(NO_VIRTUAL_CUBE_SHADOWS) && !defined(PARABOLOID_SHADOW_ONLY))
#define KALVO_VIRTUAL_CUBE_TAPS 1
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
// The sample of the frame being rendered: turns the filter disks from one sample to the next.
uniform int uShadowSampleIndex;

const int SHADOW_FILTER_HARD = 0;
const int SHADOW_FILTER_POISSON = 1;
const int SHADOW_FILTER_ROTATED_POISSON = 2;
const int SHADOW_FILTER_VOGEL = 3;
const int SHADOW_FILTER_GRID = 4;
// The widest blocker search and filter, in texels: wider penumbrae are cut to it.
const float SHADOW_MAX_FILTER_TEXELS = 24.0;
// The share of a cascade's depth range, at its far end, over which it fades into the next one.
const float CASCADE_BLEND_BAND = 0.2;

int shadowFilterKind(GpuLightData light) { return light.shadowFilter & 0xFF; }
int shadowFilterTaps(GpuLightData light) { return clamp((light.shadowFilter >> 8) & 0xFF, 1, 16); }
bool isContactHardening(GpuLightData light) { return ((light.shadowFilter >> 16) & 1) != 0 && light.shadowLightSize > 0.0; }

// The cosine and sine of the angle the disks of this lookup are turned by (set by
// shadowVisibility).
vec2 shadowDiskTurn = vec2(1.0, 0.0);

// Interleaved gradient noise (Jimenez 2014) of the pixel, moved along for each sample.
float shadowNoise(vec2 pixel, int sampleIndex) {
  vec2 p = pixel + 5.588238 * float(sampleIndex & 63);
  return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
}

const vec2 POISSON_DISK[8] = vec2[](vec2(-0.7071, 0.7071), vec2(-0.0000, -0.8750), vec2(0.5303, 0.5303),
                                    vec2(-0.6250, -0.0000), vec2(0.3536, -0.3536), vec2(-0.0000, 0.3750),
                                    vec2(-0.1768, -0.1768), vec2(0.1250, 0.0000));
// Vogel disks of 8 and 16 taps (the counts the filter table gives): tap i at the radius
// sqrt((i + 1/2) / n) and the angle i times the golden angle, 2.39996323. As tables: a software
// rasteriser would otherwise compute the spiral for every tap of every filter kind.
const vec2 VOGEL_DISK_8[8] = vec2[](vec2(0.2500000, 0.0000000), vec2(-0.3192901, 0.2924959),
                                    vec2(0.0488725, -0.5568765), vec2(0.4024445, 0.5249176),
                                    vec2(-0.7385351, -0.1306365), vec2(0.6996049, -0.4450314),
                                    vec2(-0.2340042, 0.8704838), vec2(-0.4462713, -0.8592682));
const vec2 VOGEL_DISK_16[16] = vec2[](vec2(0.1767767, 0.0000000), vec2(-0.2257722, 0.2068258),
                                      vec2(0.0345581, -0.3937712), vec2(0.2845712, 0.3711728),
                                      vec2(-0.5222232, -0.0923739), vec2(0.4946954, -0.3146847),
                                      vec2(-0.1654659, 0.6155250), vec2(-0.3155615, -0.6075944),
                                      vec2(0.6846422, 0.2500302), vec2(-0.7122561, 0.2940090),
                                      vec2(0.3433545, -0.7337286), vec2(0.2537302, 0.8089320),
                                      vec2(-0.7647459, -0.4431859), vec2(0.8971340, -0.1972324),
                                      vec2(-0.5475069, 0.7787722), vec2(-0.1264868, -0.9760897));

// Where a shadow lookup starts: the receiver, its normal (zero for a sample without a surface) and
// the direction towards the light.
struct ShadowReceiver {
  vec3 P;
  vec3 N;
  vec3 L;
};

// The record's extra terms, as a fraction of the map's depth range.
float recordShadowBias(GpuLightData light, float NoL) {
  float cosTheta = clamp(NoL, 0.05, 1.0);
  float tanTheta = sqrt(1.0 - cosTheta * cosTheta) / cosTheta;
  return max(light.absoluteBias, 0.0) + clamp(light.slopeBias * tanTheta, 0.0, 10.0 * max(light.slopeBias, 0.0));
}

// The point a map of the given texel footprint and depth range (world units) is looked up at;
// viewSlope is tan(alpha) of the angle between the light's ray to P and a perspective map's axis
// (0 for orthographic and distance maps).
vec3 shadowReceiverPoint(GpuLightData light, ShadowReceiver r, float texel, float depthRange, float viewSlope) {
  const float FOOTPRINT = 1.5;
  float NoL = dot(r.N, r.L);
  float sinTheta = sqrt(1.0 - saturate(NoL) * saturate(NoL));
  float towardsLight = texel * (0.5 + FOOTPRINT * viewSlope) +
                       depthRange * recordShadowBias(light, dot(r.N, r.N) > 0.0 ? NoL : 1.0);
  return r.P + r.N * (texel * FOOTPRINT * sinTheta) + r.L * towardsLight;
}

// Two directions in the receiver's plane.
void receiverTangents(vec3 N, out vec3 t1, out vec3 t2) {
  t1 = normalize(abs(N.x) < 0.9 ? cross(N, vec3(1.0, 0.0, 0.0)) : cross(N, vec3(0.0, 1.0, 0.0)));
  t2 = cross(N, t1);
}

// The change of a map's reference depth per unit of its texture coordinates along a planar
// receiver, from the mapped (uv, reference) of a point and of two points beside it in the plane;
// zero where the plane is seen edge-on (the light grazes it).
vec2 receiverDepthSlope(vec3 a, vec3 b, vec3 c) {
  vec2 du1 = b.xy - a.xy;
  vec2 du2 = c.xy - a.xy;
  float dz1 = b.z - a.z;
  float dz2 = c.z - a.z;
  float det = du1.x * du2.y - du1.y * du2.x;
  if (abs(det) <= 1e-4 * length(du1) * length(du2)) {
    return vec2(0.0);
  }
  return vec2(dz1 * du2.y - du1.y * dz2, du1.x * dz2 - dz1 * du2.x) / det;
}

// The stored depth of a projected map for an NDC depth of its projection.
float shadowMapDepth(float ndcZ) { return ndcZ * 0.5 + 0.5; }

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

#if defined(KALVO_SHADOW_DEPTHS)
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
// the taps are kept within [low, high] (a virtual cube's face; unbounded elsewhere), depthSlope is
// the receiver plane's change of the reference per unit of uv (zero without a plane), and isLit
// marks a point outside every map, which is unshadowed.
// For contact hardening: the map's depth mapping (kind 0 perspective and 1 orthographic with the
// projection's [2][2] and [3][2], kind 2 paraboloid with near and range), the world size of one
// texel at the receiver and the nearest a blocker can be (the map's near plane, linear); the fixed
// filter's radius in texels. A virtual-cube face: its index (-1 for any other map), the stretch of
// the taps along the direction away from the face's centre, s (a tap offset o becomes o + (o.s) s,
// so the taps cover as wide an angle from the light that way as across it), and the factor that
// turns the receiver's depth along the face's axis into its distance from the light (1 elsewhere):
// contact hardening on a cube measures distances, which do not change from one face to the next.
struct ShadowCoordinate {
  vec2 uv;
  float layer;
  float reference;
  vec2 depthSlope;
  vec2 low;
  vec2 high;
  bool searchesBlockers;
  bool isLit;
  vec3 depthMapping;
  float texelWorld;
  float fixedRadius;
  int face;
  vec2 stretch;
  float depthScale;
  vec3 point;
  vec3 normal;
  mat4 projection;
};

// Where one tap of a filter or of the blocker search reads: texture coordinates, layer, the
// receiver plane's reference depth there, and the factor that turns the linear depths read there
// into the coordinate's own (1 but on another face of a virtual cube).
struct ShadowTap {
  vec2 uv;
  float layer;
  float reference;
  float depthScale;
};

#if defined(KALVO_VIRTUAL_CUBE_TAPS)
ShadowTap virtualCubeTap(GpuLightData light, ShadowCoordinate c, vec2 uv);
float virtualCubeDistanceScale(mat4 projection, vec2 uv);
#endif

// The tap at the offset (texture units) from the coordinate's centre: kept within the
// coordinate's bounds, or, for a tap past the edge of a virtual-cube face, on the face it reaches.
ShadowTap shadowTapAt(GpuLightData light, ShadowCoordinate c, vec2 offset) {
#if defined(KALVO_VIRTUAL_CUBE_TAPS)
  offset += dot(offset, c.stretch) * c.stretch;
#endif
  vec2 uv = clamp(c.uv + offset, c.low, c.high);
#if defined(KALVO_VIRTUAL_CUBE_TAPS)
  if (c.face >= 0 && any(notEqual(uv, c.uv + offset))) {
    return virtualCubeTap(light, c, c.uv + offset);
  }
#endif
  float depthScale = 1.0;
#if defined(KALVO_VIRTUAL_CUBE_TAPS)
  if (c.face >= 0) {
    depthScale = virtualCubeDistanceScale(c.projection, uv);
  }
#endif
  return ShadowTap(uv, c.layer, c.reference + dot(c.depthSlope, uv - c.uv), depthScale);
}

// The linear distance (scene units) of a stored depth of the coordinate's map.
float linearShadowDepth(ShadowCoordinate c, float stored) {
  if (c.depthMapping.x == 2.0) {
    return c.depthMapping.y + stored * c.depthMapping.z;
  }
  float ndc = stored * 2.0 - 1.0;
  if (c.depthMapping.x == 1.0) {
    return (c.depthMapping.z - ndc) / c.depthMapping.y;
  }
  return c.depthMapping.z / (ndc + c.depthMapping.y);
}

// The penumbra's width at a receiver at linear distance `receiver` behind a blocker at `blocker`.
float penumbraWidth(ShadowCoordinate c, GpuLightData light, float receiver, float blocker) {
  float gap = max(receiver - blocker, 0.0);
  if (c.depthMapping.x == 1.0) {
    return gap * 2.0 * tan(0.5 * min(light.shadowLightSize, 1.5));
  }
  return gap * light.shadowLightSize / max(blocker, 1e-4);
}

// Offset of filter tap i of `count` in the unit disk.
vec2 shadowFilterTap(int kind, int i, int count) {
  if (kind == SHADOW_FILTER_GRID) {
    // Spaced for the spread of the unit disk (a variance of 1/4 per axis), so a grid and a disk of
    // one radius soften an edge alike.
    return 0.6123724 * vec2(float(i % 3) - 1.0, float(i / 3) - 1.0);
  }
  vec2 p = kind != SHADOW_FILTER_VOGEL ? POISSON_DISK[i & 7] : (count > 8 ? VOGEL_DISK_16[i & 15] : VOGEL_DISK_8[i & 7]);
  if (kind == SHADOW_FILTER_POISSON) {
    return p;
  }
  return vec2(shadowDiskTurn.x * p.x - shadowDiskTurn.y * p.y, shadowDiskTurn.y * p.x + shadowDiskTurn.x * p.y);
}

const vec2 SHADOW_UNBOUNDED = vec2(3.0e38);

// A disk of less than half a texel (grown at most twice by the blocker search) lies within the
// 2 x 2 footprint the one compare tap already filters: it is left out, with its search, and the
// one tap at the receiver needs no receiver plane.
bool hasShadowDisk(GpuLightData light) {
  return shadowFilterKind(light) != SHADOW_FILTER_HARD && (light.sampleRadius >= 0.5 || isContactHardening(light));
}

ShadowCoordinate shadowCoordinate(vec2 uv, float layer, float reference) {
  return ShadowCoordinate(uv, layer, reference, vec2(0.0), -SHADOW_UNBOUNDED, SHADOW_UNBOUNDED, true, false,
                          vec3(0.0, -1.0, -1.0), 1.0, 0.0, -1, vec2(0.0), 1.0, vec3(0.0), vec3(0.0), mat4(1.0));
}

// Percentage-closer filtering around the coordinate with the light's filter; the linear compare
// sampler adds a 2 x 2 bilinear tap. One loop serves the single tap and the disk: a software
// rasteriser runs every branch for a group of pixels, so each texture read is written once, and
// the loop tests after its body, which saves the body that a loop testing first runs for the
// group once every pixel is done.
float filterShadow(ShadowCoordinate c, GpuLightData light) {
  vec2 texel = shadowTexelSize(light);
  int kind = shadowFilterKind(light);
  int taps = shadowFilterTaps(light);
  float radius = kind == SHADOW_FILTER_HARD ? 0.0 : c.fixedRadius;
  float reference = c.reference;
#if defined(KALVO_SHADOW_DEPTHS) && !defined(NO_BLOCKER_SEARCH)
  if (kind != SHADOW_FILTER_HARD && c.searchesBlockers && isContactHardening(light)) {
    // Blocker search over the penumbra the nearest possible blocker would cast: the mean linear
    // distance of the texels in front of the receiver; where none is, the receiver is lit. A
    // second search over the receiver's cone towards the light at that mean (as wide as the
    // penumbra it casts) keeps to the blockers that hide some of the light: on a blocker sloping
    // away from the map's plane the wide first search reaches parts far nearer or farther than
    // those in the cone. Where the second finds none, the first mean stays.
    float receiver = linearShadowDepth(c, reference) * c.depthScale;
    float nearest = linearShadowDepth(c, 0.0) * c.depthScale;
    radius = min(0.5 * penumbraWidth(c, light, receiver, nearest) / c.texelWorld, SHADOW_MAX_FILTER_TEXELS);
    for (int pass = 0; pass < 2; ++pass) {
      float blockerSum = 0.0;
      float blockerCount = 0.0;
      for (int i = 0; i < 8; ++i) {
        ShadowTap tap = shadowTapAt(light, c, shadowFilterTap(SHADOW_FILTER_VOGEL, i, 8) * radius * texel);
        vec4 quad = shadowDepthQuad(light, vec3(tap.uv, tap.layer));
        for (int k = 0; k < 4; ++k) {
          if (quad[k] < tap.reference) {
            blockerSum += linearShadowDepth(c, quad[k]) * tap.depthScale;
            blockerCount += 1.0;
          }
        }
      }
      if (blockerCount == 0.0) {
        if (pass == 0) {
          return 1.0;
        }
        break;
      }
      radius = min(0.5 * penumbraWidth(c, light, receiver, blockerSum / blockerCount) / c.texelWorld,
                   SHADOW_MAX_FILTER_TEXELS);
    }
  }
#endif
  bool isDisk = radius >= 0.5;
  int tapCount = isDisk ? taps : 1;
  float sum = 0.0;
  int i = 0;
  do {
    ShadowTap tap = shadowTapAt(light, c, isDisk ? shadowFilterTap(kind, i, tapCount) * radius * texel : vec2(0.0));
    sum += shadowCompareTap(light, vec4(tap.uv, tap.layer, tap.reference));
  } while (++i < tapCount);
  return sum / float(tapCount);
}

// Texture coordinates and reference depth of a point in a perspective or orthographic map.
vec3 projectedMapping(mat4 viewProjection, vec3 P) {
  vec4 clip = viewProjection * vec4(P, 1.0);
  vec3 ndc = clip.xyz / clip.w;
  return vec3(ndc.xy * 0.5 + 0.5, shadowMapDepth(ndc.z));
}

// The coordinate of the receiver in a perspective or orthographic map (shadowTexelSize `texel` in
// texture units); lit outside its frustum.
ShadowCoordinate projectedShadowCoordinate(GpuLightData light, mat4 view, mat4 projection, ShadowReceiver r, float layer,
                                           float depthRange) {
  vec3 v = (view * vec4(r.P, 1.0)).xyz;
  bool isOrthographic = projection[3][3] == 1.0;
  float w = isOrthographic ? 1.0 : max(-v.z, 1e-6);
  float texelWorld = 2.0 * w * shadowTexelSize(light).x / max(abs(projection[0][0]), 1e-12);
  float cosAlpha = isOrthographic ? 1.0 : clamp(-v.z / max(length(v), 1e-6), 0.1, 1.0);
  float viewSlope = sqrt(1.0 - cosAlpha * cosAlpha) / cosAlpha;
  vec3 P = shadowReceiverPoint(light, r, texelWorld, depthRange, viewSlope);
  mat4 viewProjection = projection * view;
  vec3 mapped = projectedMapping(viewProjection, P);
  ShadowCoordinate c = shadowCoordinate(mapped.xy, layer, mapped.z);
  c.depthMapping = vec3(isOrthographic ? 1.0 : 0.0, projection[2][2], projection[3][2]);
  c.texelWorld = texelWorld;
  c.fixedRadius = light.sampleRadius;
  c.point = P;
  c.normal = r.N;
  c.projection = projection;
  if (hasShadowDisk(light) && dot(r.N, r.N) > 0.0) {
    vec3 t1;
    vec3 t2;
    receiverTangents(r.N, t1, t2);
    c.depthSlope = receiverDepthSlope(mapped, projectedMapping(viewProjection, P + texelWorld * t1),
                                      projectedMapping(viewProjection, P + texelWorld * t2));
  }
  float clipW = (viewProjection * vec4(P, 1.0)).w;
  c.isLit = clipW <= 0.0 || any(lessThan(mapped.xy, vec2(0.0))) || any(greaterThan(mapped.xy, vec2(1.0)));
  return c;
}

#include "data/Include/virtualcube.glsl"
#endif

#if defined(KALVO_SHADOW_ARRAY)
// Where the receiver lies in the light's map, whatever its kind: the nearest cascade of a
// directional light, a hemisphere of a dual-paraboloid map, a virtual-cube face, or the one planar
// layer.
// The receiver in cascade i; its fixed filter covers the width of the first cascade's, so the
// shadow's softness does not change at a split.
ShadowCoordinate cascadeCoordinate(GpuLightData light, int lightIndex, ShadowReceiver r, int cascadeIndex) {
  GpuCascadeData cascade = CASCADE_RECORD(lightIndex, cascadeIndex);
  ShadowCoordinate c = projectedShadowCoordinate(light, cascade.shadowView, cascade.shadowProjection, r,
                                                 float(light.shadowBufferSlot + cascadeIndex), cascade.depthExtent);
  float first = abs(CASCADE_RECORD(lightIndex, 0).shadowProjection[0][0]);
  c.fixedRadius = light.sampleRadius * abs(cascade.shadowProjection[0][0]) / max(first, 1e-12);
  return c;
}

// The nearest cascade whose far split lies beyond the pixel; beyond the last one, unshadowed. Over
// the last CASCADE_BLEND_BAND of its depth range (every cascade starts at the eye, so the next one
// covers it too) a cascade fades into the next, and a split shows no seam.
float cascadeShadow(GpuLightData light, int lightIndex, ShadowReceiver r, float viewDepth) {
  int count = clamp(light.cascadeCount, 1, 8);
  int cascadeIndex = -1;
  for (int j = count - 1; j >= 0; --j) {
    if (viewDepth <= cascadeFarSplit(light, j)) {
      cascadeIndex = j;
    }
  }
  if (cascadeIndex < 0) {
    return 1.0;
  }
  // The share of the next cascade: above 0 only in the band.
  float t = 0.0;
  if (cascadeIndex + 1 < count) {
    float farSplit = cascadeFarSplit(light, cascadeIndex);
    float start = cascadeIndex > 0 ? cascadeFarSplit(light, cascadeIndex - 1) : 0.0;
    float bandStart = farSplit - CASCADE_BLEND_BAND * max(farSplit - start, 0.0);
    t = (viewDepth - bandStart) / max(farSplit - bandStart, 1e-6);
  }
  // One lookup, and the next cascade's where the pixel lies in the band. A loop testing after its
  // body: the software rasteriser runs the second lookup only for the groups of pixels that have
  // one in the band, where a branch would run it for every pixel.
  int lookups = t > 0.0 ? 2 : 1;
  float visibility = 1.0;
  int n = 0;
  do {
    ShadowCoordinate c = cascadeCoordinate(light, lightIndex, r, cascadeIndex + n);
    float cascadeVisibility = c.isLit ? 1.0 : filterShadow(c, light);
    visibility = n == 0 ? cascadeVisibility : mix(visibility, cascadeVisibility, saturate(t));
  } while (++n < lookups);
  return visibility;
}

// Texture coordinates and reference depth of a point in the paraboloid image of a hemisphere:
// u.xy / (1 + s u.z) for the direction u from the light, (distance - near) / range.
vec3 paraboloidMapping(mat4 view, float hemisphere, float near, float range, vec3 P) {
  vec3 v = (view * vec4(P, 1.0)).xyz;
  float dist = length(v);
  vec3 u = v / max(dist, 1e-6);
  return vec3(u.xy / max(1.0 + hemisphere * u.z, 1e-4) * 0.5 + 0.5, (dist - near) / range);
}

ShadowCoordinate arrayShadowCoordinate(GpuLightData light, int lightIndex, ShadowReceiver r, float viewDepth) {
  GpuCascadeData first = CASCADE_RECORD(lightIndex, 0);
  float depthRange = max(light.shadowFar - light.shadowNear, 1e-4);
#if !defined(PLANAR_SHADOW_ONLY) && !defined(NO_PARABOLOID_SHADOWS)
  if (light.isDualParaboloid != 0) {
    bool isSingle = light.type == LIGHT_AREA && light.oneSided != 0;
    vec3 v = (first.shadowView * vec4(r.P, 1.0)).xyz;
    float hemisphere = isSingle ? -1.0 : (v.z >= 0.0 ? 1.0 : -1.0);
    float cosAxis = hemisphere * v.z / max(length(v), 1e-6);
    float texelWorld = 2.0 * length(v) * (1.0 + max(cosAxis, 0.0)) * shadowTexelSize(light).x;
    vec3 P = shadowReceiverPoint(light, r, texelWorld, depthRange, 0.0);
    v = (first.shadowView * vec4(P, 1.0)).xyz;
    hemisphere = isSingle ? -1.0 : (v.z >= 0.0 ? 1.0 : -1.0);
    float layer = float(light.shadowBufferSlot) + (isSingle || hemisphere > 0.0 ? 0.0 : 1.0);
    vec3 mapped = paraboloidMapping(first.shadowView, hemisphere, light.shadowNear, depthRange, P);
    ShadowCoordinate c = shadowCoordinate(mapped.xy, layer, mapped.z);
    c.depthMapping = vec3(2.0, light.shadowNear, depthRange);
    c.texelWorld = texelWorld;
    c.fixedRadius = light.sampleRadius;
    if (hasShadowDisk(light) && dot(r.N, r.N) > 0.0) {
      vec3 t1;
      vec3 t2;
      receiverTangents(r.N, t1, t2);
      c.depthSlope =
          receiverDepthSlope(mapped, paraboloidMapping(first.shadowView, hemisphere, light.shadowNear, depthRange, P + texelWorld * t1),
                             paraboloidMapping(first.shadowView, hemisphere, light.shadowNear, depthRange, P + texelWorld * t2));
    }
    c.isLit = isSingle && v.z > 0.0;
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
    int face = virtualCubeFace(r.P - light.position);
    return virtualCubeCoordinate(light, r, virtualCubeFaceView(light.position, face), first.shadowProjection, face);
  }
#endif
  return projectedShadowCoordinate(light, first.shadowView, first.shadowProjection, r, float(light.shadowBufferSlot),
                                   depthRange);
#endif
}
#endif

// 1 lit, 0 shadowed (before the shadow colour), for a receiver at P with the surface normal N (zero
// for a sample without a surface) and the direction L towards the light. viewDepth is the positive
// view-space depth of P.
float shadowVisibility(GpuLightData light, int lightIndex, vec3 P, vec3 N, vec3 L, float viewDepth, ivec2 pixel) {
  if (light.shadowType == 0) {
    return 1.0;
  }
  ShadowReceiver r = ShadowReceiver(P, N, L);
  float angle = 6.28318531 * shadowNoise(vec2(pixel), uShadowSampleIndex);
  shadowDiskTurn = vec2(cos(angle), sin(angle));
#if defined(FEATURE_USE_SHADOW_BUFFER)
  return saturate(texelFetch(uShadowBuffer, pixel, 0).r / float(max(uNumShadowSamples, 1)));
#elif defined(FEATURE_USE_SHADOW_MAP_CUBIC)
  vec3 d = P - light.position;
  vec3 a = abs(d);
  float texelWorld = 2.0 * max(a.x, max(a.y, a.z)) / float(textureSize(uShadowCubeMap, 0).x);
  vec3 biased = shadowReceiverPoint(light, r, texelWorld, max(light.shadowFar, 1e-4), 0.0) - light.position;
  return texture(uShadowCubeMap, vec4(biased, length(biased) / max(light.shadowFar, 1e-4)));
#elif defined(KALVO_VIRTUAL_CUBE)
  int face = virtualCubeFace(P - light.position);
  return virtualCubeShadow(light, r, lightViewMat[face], lightProjMat[face], face);
#elif defined(KALVO_SHADOW_ARRAY) && defined(DIRECTIONAL_LIGHT_ONLY)
  return cascadeShadow(light, lightIndex, r, viewDepth);
#elif defined(KALVO_SHADOW_ARRAY)
#if !defined(PLANAR_SHADOW_ONLY) && !defined(PARABOLOID_SHADOW_ONLY)
  if (light.type == LIGHT_DIRECTIONAL) {
    return cascadeShadow(light, lightIndex, r, viewDepth);
  }
#endif
  ShadowCoordinate c = arrayShadowCoordinate(light, lightIndex, r, viewDepth);
  return c.isLit ? 1.0 : filterShadow(c, light);
#else
  return 1.0;
#endif
}

vec3 shadowTransmission(GpuLightData light, float visibility) {
  return light.applyShadowColor != 0 ? mix(light.shadowColor, vec3(1.0), visibility) : vec3(visibility);
}
