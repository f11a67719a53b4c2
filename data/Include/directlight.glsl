// The direct light of one light record on one G-buffer surface, shared by the per-light shader
// (data/Lighting/LightLuminance.fs) and the clustered one (data/Lighting/LightLuminanceClustered.fs).
// Units, attenuation and the meaning of the light target's outputs are those of
// data/Include/lighting.glsl.

#include "data/Include/brdf.glsl"
#include "data/Include/gbuffer.glsl"
#include "data/Include/shadows.glsl"
#if !defined(FEATURE_USE_SHADOW_BUFFER)
// The shadow-buffer variant takes unit 12 for the shadow buffer; it serves spot lights only.
#include "data/Include/ltc.glsl"
#endif

uniform vec3 uEyePositionWorld;
uniform mat4 uInverseProjectionMatrix;
uniform int uEnableSssTranslucency;
uniform int uDistributionFunction;

// One light's share of the light target's outputs 0 to 2 and its debug values.
struct DirectLight {
  vec3 diffuse;       // output 0, translucency included
  vec3 specular;      // output 1
  vec3 transmission;  // output 2 (multiplied over lights)
  float visibility;
  float NoL;
  float attenuation;
};

// Light that passes through thin surfaces from behind (wrap-lit back side, thinned by thickness).
vec3 translucency(SurfaceSample surface, GpuLightData light, vec3 L, vec3 radiance, ivec2 pixel) {
  if (uEnableSssTranslucency == 0) {
    return vec3(0.0);
  }
  vec3 parameters = readTranslucency(surface.materialRow);
  float strength = parameters.x;
  float wrap = parameters.y;
  if (strength <= 0.0) {
    return vec3(0.0);
  }
  vec2 uv = (vec2(pixel) + 0.5) / vec2(textureSize(uGBufferDepth, 0));
  float front = -viewPositionFromDepth(uv, surface.windowDepth, uInverseProjectionMatrix).z;
  float back = -viewPositionFromDepth(uv, texelFetch(uBackfaceDepth, pixel, 0).r, uInverseProjectionMatrix).z;
  float thickness = max(back - front, 0.0);
  float scale = max(light.subsurfaceScale, 1e-4);
  float backLit = saturate((dot(-surface.normal, L) + wrap) / (1.0 + wrap));
  return radiance * strength * backLit * exp(-thickness / scale);
}

#if !defined(FEATURE_USE_SHADOW_BUFFER)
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
#endif

DirectLight shadeLight(SurfaceSample surface, int lightIndex, ivec2 pixel) {
  GpuLightData light = lights[lightIndex];
  vec3 P = surface.position;
  vec3 N = surface.normal;
  vec3 V = normalize(uEyePositionWorld - P);
  vec3 f0 = surface.hasSpecular ? surface.f0 : vec3(0.0);
  vec3 radiance = light.intensity * light.color;

  vec3 diffuse = vec3(0.0);
  vec3 specular = vec3(0.0);
  vec3 L;
  float attenuation = 1.0;
  float NoL;

#if !defined(FEATURE_USE_SHADOW_BUFFER)
  if (light.type == LIGHT_AREA) {
    vec3 toPoint = P - light.position;
    L = normalize(-toPoint);
    NoL = saturate(dot(N, L));
    attenuation = distanceAttenuation(light, length(toPoint));
    bool isInFront = dot(toPoint, normalize(light.direction)) > 0.0;
    if (light.oneSided == 0 || isInFront) {
      LtcResult ltc = ltcShade(N, V, P, f0, surface.roughness, areaLightPolygon(light, P));
      vec3 diffuseWeight = surface.hasSpecular ? vec3(1.0) - fresnelSchlick(f0, saturate(dot(N, V))) : vec3(1.0);
      diffuse = radiance * attenuation * ltc.diffuse * diffuseWeight;
      specular = radiance * attenuation * ltc.specular;
    }
  } else
#endif
  {
    float distanceToLight = 1.0;
    if (light.type == LIGHT_DIRECTIONAL) {
      L = -normalize(light.direction);
    } else {
      vec3 toLight = light.position - P;
      distanceToLight = length(toLight);
      L = toLight / max(distanceToLight, 1e-6);
      attenuation = distanceAttenuation(light, distanceToLight) * spotConeFactor(light, L);
    }
    NoL = saturate(dot(N, L));
    BrdfTerms brdf = evaluateBrdf(N, V, L, f0, surface.roughness, uDistributionFunction);
    vec3 scaled = radiance * attenuation * NoL;
    // Without a specular layer nothing is reflected at the surface, so all of E reaches the diffuse.
    diffuse = scaled * (surface.hasSpecular ? brdf.diffuseWeight : vec3(1.0));
    // Schlick's term is not zero at F0 = 0: a surface without a specular layer must reflect nothing.
    specular = surface.hasSpecular ? scaled * PI * brdf.specular : vec3(0.0);
  }

  float viewDepth = -(uSceneViewMatrix * vec4(P, 1.0)).z;
  float visibility = shadowVisibility(light, lightIndex, P, NoL, viewDepth, pixel);
  vec3 transmission = shadowTransmission(light, visibility);

  DirectLight result;
  vec3 translucent = translucency(surface, light, L, radiance * attenuation, pixel);
  result.diffuse = (light.diffuseEnabled != 0 ? diffuse * transmission : vec3(0.0)) + translucent;
  result.specular = light.specularEnabled != 0 ? specular * transmission * surface.specularOcclusion : vec3(0.0);
  result.transmission = transmission;
  result.visibility = visibility;
  result.NoL = NoL;
  result.attenuation = attenuation;
  return result;
}
