// The direct light of one light record on one G-buffer surface, shared by the per-light shader
// (data/Lighting/LightLuminance.fs) and the clustered one (data/Lighting/LightLuminanceClustered.fs).
// Units, attenuation and the meaning of the light target's outputs are those of
// data/Include/lighting.glsl.

#include "data/Include/gbuffer.glsl"
#include "data/Include/lightsample.glsl"
#include "data/Include/shadows.glsl"

uniform vec3 uEyePositionWorld;
uniform mat4 uInverseProjectionMatrix;
uniform mat4 uInverseViewMatrix;
uniform int uEnableSssTranslucency;
uniform int uDistributionFunction;
// The split-sum table (A, B) at (N.V, roughness): A + B is the lobe's directional albedo, which the
// multiple-scattering compensation needs.
layout(binding = 6) uniform sampler2D uBrdfTexture;

// One light's share of the light target's outputs 0 to 2 and its debug values.
struct DirectLight {
  vec3 diffuse;       // output 0, translucency included
  vec3 specular;      // output 1
  vec3 transmission;  // output 2 (multiplied over lights)
  float visibility;
  float NoL;
  float attenuation;
};

// What a thin surface lets through from behind, the same for every light of the pixel: the
// material's strength (0 without translucency) and wrap, and the thickness the back-face depth
// gives.
struct SurfaceTranslucency {
  float strength;
  float wrap;
  float thickness;
};

SurfaceTranslucency surfaceTranslucency(SurfaceSample surface, ivec2 pixel) {
  SurfaceTranslucency result = SurfaceTranslucency(0.0, 0.0, 0.0);
  if (uEnableSssTranslucency == 0) {
    return result;
  }
  vec3 parameters = readTranslucency(surface.materialRow);
  result.strength = parameters.x;
  result.wrap = parameters.y;
  vec2 uv = (vec2(pixel) + 0.5) / vec2(textureSize(uGBufferDepth, 0));
  float front = -viewPositionFromDepth(uv, surface.windowDepth, uInverseProjectionMatrix).z;
  float back = -viewPositionFromDepth(uv, texelFetch(uBackfaceDepth, pixel, 0).r, uInverseProjectionMatrix).z;
  result.thickness = max(back - front, 0.0);
  return result;
}

// Light that passes through thin surfaces from behind (wrap-lit back side, thinned by thickness).
vec3 translucency(SurfaceSample surface, SurfaceTranslucency translucent, GpuLightData light, vec3 L, vec3 radiance) {
  if (translucent.strength <= 0.0) {
    return vec3(0.0);
  }
  float scale = max(light.subsurfaceScale, 1e-4);
  float backLit = saturate((dot(-surface.normal, L) + translucent.wrap) / (1.0 + translucent.wrap));
  return radiance * translucent.strength * backLit * exp(-translucent.thickness / scale);
}

// The G-buffer surface as the light sample shades it, seen along viewVector.
ShadedSurface shadedSurfaceOf(SurfaceSample surface) {
  vec3 V = viewVector(surface.position, uEyePositionWorld, viewAxisOfViewToWorld(uInverseViewMatrix),
                      isOrthographicProjection(uInverseProjectionMatrix));
  vec3 f0 = surface.hasSpecular ? surface.f0 : vec3(0.0);
  ShadedSurface shaded = shadedSurface(surface.normal, V, f0, surface.roughness, surface.hasSpecular);
  if (surface.hasSpecular) {
    vec2 dfg = texture(uBrdfTexture, vec2(max(dot(surface.normal, V), 1e-4), surface.roughness)).rg;
    shaded.energyCompensation = energyCompensation(f0, dfg.x + dfg.y);
  }
  shaded.clearCoat = surface.clearCoat;
  shaded.clearCoatRoughness = surface.clearCoatRoughness;
  shaded.clearCoatNormal = surface.clearCoatNormal;
  return shaded;
}

// The light LIGHT_RECORD(lightIndex) on the surface; `shaded` is shadedSurfaceOf(surface) and
// `translucent` surfaceTranslucency(surface, pixel), which every light of a pixel shares.
DirectLight shadeLight(SurfaceSample surface, ShadedSurface shaded, SurfaceTranslucency translucent, int lightIndex,
                       ivec2 pixel) {
  GpuLightData light = LIGHT_RECORD(lightIndex);
  vec3 P = surface.position;
  LightSample lit = sampleLight(light, P, shaded, uDistributionFunction);

  // Where the light arrives with nothing (outside a spot's cone, facing away, beyond a linear
  // falloff) its shadow decides nothing: the lookup, the dearest part of a light, is left out.
  bool isReached = lit.attenuation > 0.0 && (lit.NoL > 0.0 || light.type == LIGHT_AREA || uEnableSssTranslucency != 0);
  float viewDepth = -(uSceneViewMatrix * vec4(P, 1.0)).z;
  float visibility = isReached ? shadowVisibility(light, lightIndex, P, surface.normal, lit.L, viewDepth, pixel) : 1.0;
  vec3 transmission = shadowTransmission(light, visibility);

  DirectLight result;
  vec3 through = translucency(surface, translucent, light, lit.L, light.intensity * light.color * lit.attenuation);
  result.diffuse = (light.diffuseEnabled != 0 ? lit.diffuse * transmission : vec3(0.0)) + through;
  // Specular occlusion belongs to the indirect light (data/CompositeIndirectLight.fs): a light's own
  // shadow already occludes its direct specular.
  result.specular = light.specularEnabled != 0 ? lit.specular * transmission : vec3(0.0);
  result.transmission = transmission;
  result.visibility = visibility;
  result.NoL = lit.NoL;
  result.attenuation = lit.attenuation;
  return result;
}
