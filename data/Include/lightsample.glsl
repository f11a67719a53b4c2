// The unshadowed light of one light record at a surface point, shared by the deferred lighting
// (data/Include/directlight.glsl) and the forward path (data/forwardShader.fs). Units and
// attenuation as data/Include/lighting.glsl states them; the diffuse term is per unit albedo.
// Area lights need the LTC table (data/Include/ltc.glsl), which the shadow-buffer variant leaves
// out (it takes unit 12).
// DIRECTIONAL_LIGHT_ONLY (the directional light shader) compiles the directional path alone: the
// software rasteriser runs both sides of a branch under a mask, so the area and local-light code a
// directional light never takes would otherwise cost as much as the shading itself. For the same
// reason POINT_OR_SPOT_LIGHT_ONLY (the point light shader, which draws point and spot lights) leaves
// the area-light code out and AREA_LIGHT_ONLY (the area light shader) compiles the area path alone.
// NO_AREA_LIGHTS leaves it out of a shader that handles every kind, for a scene without area
// lights.

#include "data/Include/brdf.glsl"
#include "data/Include/lighting.glsl"
#if defined(AREA_LIGHT_ONLY) && defined(FEATURE_USE_SHADOW_BUFFER)
#error "Area lights need the LTC table on the unit the shadow buffer takes"
#endif
#if !defined(FEATURE_USE_SHADOW_BUFFER) && !defined(DIRECTIONAL_LIGHT_ONLY) && !defined(POINT_OR_SPOT_LIGHT_ONLY) && \
    !defined(NO_AREA_LIGHTS)
#define KALVO_AREA_LIGHTS 1
#include "data/Include/ltc.glsl"
#endif

struct LightSample {
  vec3 diffuse;   // E / pi
  vec3 specular;  // reflected radiance
  vec3 L;         // towards the light
  float NoL;
  float attenuation;
};

#if defined(KALVO_AREA_LIGHTS)
LtcPolygon areaLightPolygon(GpuLightData light, vec3 P) {
  LtcPolygon polygon;
  vec3 right = normalize(light.right);
  vec3 up = normalize(light.up);
  vec2 halfSize = 0.5 * light.areaSize.xy;
  if (light.areaShape == 0 || light.areaShape == 3) {
    vec3 axisX = right;
    vec3 axisY = up;
    vec2 radius = halfSize;
    if (light.areaShape == 3) {
      // A sphere subtends the cone of a disk facing the point with radius r d / sqrt(d^2 - r^2).
      vec3 toPoint = P - light.position;
      float d = length(toPoint);
      float r = min(halfSize.x, 0.999 * d);
      vec3 n = toPoint / max(d, 1e-6);
      axisX = normalize(abs(n.y) < 0.999 ? cross(vec3(0, 1, 0), n) : cross(vec3(1, 0, 0), n));
      axisY = cross(n, axisX);
      radius = vec2(r * d / sqrt(max(d * d - r * r, 1e-8)));
    }
    // The octagon of equal area stands in for the ellipse.
    radius *= sqrt(PI / (2.0 * sqrt(2.0)));
    for (int i = 0; i < 8; ++i) {
      float angle = float(i) * (PI / 4.0);
      polygon.points[i] = light.position + axisX * (cos(angle) * radius.x) + axisY * (sin(angle) * radius.y);
    }
    polygon.count = 8;
  } else {
    polygon.points[0] = light.position - right * halfSize.x - up * halfSize.y;
    polygon.points[1] = light.position + right * halfSize.x - up * halfSize.y;
    polygon.points[2] = light.position + right * halfSize.x + up * halfSize.y;
    polygon.points[3] = light.position - right * halfSize.x + up * halfSize.y;
    polygon.count = 4;
  }
  return polygon;
}

// An area light through the LTC integral over its polygon; a one-sided light lights only the points
// in front of it. The form factor falls off with the distance by itself: only the linear falloff
// (a window the artist sets), the multiplier and the clip ranges apply on top of it, the
// inverse-square types would count the distance twice (data/Include/lighting.glsl).
LightSample sampleAreaLight(GpuLightData light, vec3 P, ShadedSurface surface) {
  LightSample result;
  result.diffuse = vec3(0.0);
  result.specular = vec3(0.0);
  vec3 radiance = light.intensity * light.color;
  vec3 toPoint = P - light.position;
  result.L = normalize(-toPoint);
  result.NoL = saturate(dot(surface.N, result.L));
  result.attenuation = areaLightAttenuation(light, length(toPoint));
  bool isInFront = dot(toPoint, normalize(light.direction)) > 0.0;
  if (light.oneSided == 0 || isInFront) {
    LtcPolygon polygon = areaLightPolygon(light, P);
    LtcResult ltc = ltcShade(surface.N, surface.V, P, surface.f0, surface.roughness, polygon);
    vec3 scaled = radiance * result.attenuation;
    result.diffuse = scaled * ltc.diffuse;
    result.specular = surface.hasSpecular ? scaled * ltc.specular * surface.energyCompensation : vec3(0.0);
    if (surface.clearCoat > 0.0) {
      LtcResult coat = ltcShade(surface.clearCoatNormal, surface.V, P, vec3(CLEAR_COAT_F0), surface.clearCoatRoughness,
                                polygon);
      float through = 1.0 - surface.clearCoat * fresnelSchlick(CLEAR_COAT_F0, saturate(dot(surface.clearCoatNormal, surface.V)));
      result.diffuse *= through;
      result.specular = result.specular * through + scaled * surface.clearCoat * coat.specular;
    }
  }
  return result;
}
#endif

// The unshadowed light of one light record at P on the surface. A light below the surface's
// horizon (N.L <= 0) gives nothing and is left before any vector of its lobe is formed.
LightSample sampleLight(GpuLightData light, vec3 P, ShadedSurface surface, int distributionFunction) {
#if defined(AREA_LIGHT_ONLY)
  return sampleAreaLight(light, P, surface);
#else
#if defined(KALVO_AREA_LIGHTS)
  if (light.type == LIGHT_AREA) {
    return sampleAreaLight(light, P, surface);
  }
#endif
  LightSample result;
  result.diffuse = vec3(0.0);
  result.specular = vec3(0.0);
  result.attenuation = 1.0;
  vec3 radiance = light.intensity * light.color;
#if defined(DIRECTIONAL_LIGHT_ONLY)
  result.L = -normalize(light.direction);
#else
  if (light.type == LIGHT_DIRECTIONAL) {
    result.L = -normalize(light.direction);
  } else {
    vec3 toLight = light.position - P;
    float distanceToLight = length(toLight);
    result.L = toLight / max(distanceToLight, 1e-6);
    result.attenuation = distanceAttenuation(light, distanceToLight) * spotConeFactor(light, result.L);
  }
#endif
  float NoL = dot(surface.N, result.L);
  result.NoL = saturate(NoL);
  if (NoL <= 0.0) {
    return result;
  }
  vec3 scaled = radiance * result.attenuation * result.NoL;
  result.diffuse = scaled;
  // Schlick's term is not zero at F0 = 0: without a specular layer the specular term is left out.
  if (surface.hasSpecular) {
    BrdfTerms brdf = evaluateBrdf(surface.N, surface.V, result.L, surface.f0, surface.roughness, distributionFunction);
    result.specular = scaled * PI * brdf.specular * surface.energyCompensation;
  }
  if (surface.clearCoat > 0.0) {
    // The coat's own horizon: its lobe is lit by the cosine to its normal.
    ClearCoatTerms coat = evaluateClearCoat(surface.clearCoatNormal, surface.V, result.L, surface.clearCoat,
                                            surface.clearCoatRoughness);
    float coatNoL = saturate(dot(surface.clearCoatNormal, result.L));
    result.diffuse *= coat.transmittance;
    result.specular = result.specular * coat.transmittance +
                      radiance * result.attenuation * coatNoL * PI * coat.specular;
  }
  return result;
#endif
}
