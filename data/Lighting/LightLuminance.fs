// Direct light of one light (the record at "uLightIndex") on the G-buffer, for every light type:
// point, spot and area lights through the point-light variants, directional lights through the
// directional ones. Units, attenuation and the meaning of the five outputs are those of
// data/Include/lighting.glsl.

#include "data/Include/brdf.glsl"
#include "data/Include/gbuffer.glsl"
#include "data/Include/shadows.glsl"
#if !defined(FEATURE_USE_SHADOW_BUFFER)
// The shadow-buffer variant takes unit 12 for the shadow buffer; it serves spot lights only.
#include "data/Include/arealight.glsl"
#endif

in vec2 vTexCoord;

layout(location = 0) out vec4 outDiffuse;
layout(location = 1) out vec4 outSpecular;
layout(location = 2) out vec4 outShadow;
layout(location = 3) out vec4 outVolumetric;
layout(location = 4) out vec4 outDebug;

uniform int uLightIndex;
uniform vec3 uEyePositionWorld;
uniform mat4 uInverseProjectionMatrix;
uniform int uEnableSssTranslucency;
uniform int uDistributionFunction;

struct LightSample {
  vec3 diffuse;   // E / pi per unit albedo, before the (1 - F) weight
  vec3 specular;  // reflected radiance
  float attenuation;
  float NoL;
  vec3 L;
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


void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  SurfaceSample surface = readSurface(pixel);
  if (isBackgroundDepth(surface.windowDepth)) {
    discard;
  }
  GpuLightData light = lights[uLightIndex];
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
    specular = scaled * PI * brdf.specular;
  }

  float viewDepth = -(uSceneViewMatrix * vec4(P, 1.0)).z;
  float visibility = shadowVisibility(light, uLightIndex, P, NoL, viewDepth, pixel);
  vec3 transmission = shadowTransmission(light, visibility);

  vec3 translucent = translucency(surface, light, L, radiance * attenuation, pixel);
  outDiffuse = vec4((light.diffuseEnabled != 0 ? diffuse * transmission : vec3(0.0)) + translucent, 1.0);
  outSpecular = vec4(light.specularEnabled != 0 ? specular * transmission * surface.specularOcclusion : vec3(0.0), 1.0);
  outShadow = vec4(transmission, 1.0);
  outVolumetric = vec4(0.0);
  outDebug = vec4(visibility, NoL, attenuation, 1.0);
}
