// The environment's light on a surface, shared by the opaque surfaces' indirect light and the
// transparent surfaces: the ambient colour is a uniform environment of that radiance, and the
// prefiltered environment image (level by roughness, times the specular exposure) adds to it along
// a direction; the split-sum table (A, B) at (N.V, roughness) weighs a lobe's reflection of it.
// Directions go into the environment's frame through "uEnvironmentMatrix" (its rotation).
#include "data/Include/brdf.glsl"

uniform vec3 uAmbientColor;
uniform float uEnvironmentSpecularExposure;
uniform samplerCube uEnvironmentCubemap;
uniform int uEnvironmentAvailable;
uniform int uEnvironmentCubemapMaxLod;
uniform mat3 uEnvironmentMatrix;
uniform sampler2D uBrdfTexture;

// The environment's radiance along R for a lobe of that roughness.
vec3 environmentAlong(vec3 R, float roughness) {
  vec3 environment = uAmbientColor;
  if (uEnvironmentAvailable != 0) {
    float lod = roughness * float(max(uEnvironmentCubemapMaxLod - 1, 0));
    environment += textureLod(uEnvironmentCubemap, uEnvironmentMatrix * R, lod).rgb * uEnvironmentSpecularExposure;
  }
  return environment;
}

// The split-sum table's (A, B) at that N.V and roughness.
vec2 splitSumScaleBias(float NoV, float roughness) {
  return texture(uBrdfTexture, vec2(NoV, roughness)).rg;
}

// The share of the environment's specular light that an ambient occlusion `ao` leaves a lobe of
// that roughness seen at that N.V (Lagarde and de Rousiers 2014); 1 for an ao of 1.
float specularOcclusionFromAo(float NoV, float ao, float roughness) {
  return saturate(pow(NoV + ao, exp2(-16.0 * roughness - 1.0)) - 1.0 + ao);
}

// A clear coat of strength s in the environment: its reflection s (0.04 A_c + B_c) of the
// environment along its own mirror direction with its own roughness, times the material's
// specular occlusion and the occlusion's share for the coat's lobe, and the share
// 1 - s F_coat(n_c.v) of the environment's light that the layers below see.
struct ClearCoatEnvironment {
  vec3 specular;
  float transmittance;
};

ClearCoatEnvironment clearCoatEnvironment(vec3 coatNormal, vec3 V, float strength, float roughness,
                                          float specularOcclusion, float ao) {
  ClearCoatEnvironment coat;
  coat.specular = vec3(0.0);
  coat.transmittance = 1.0;
  if (strength <= 0.0) {
    return coat;
  }
  float NoV = clamp(dot(coatNormal, V), 1e-4, 1.0);
  vec2 scaleBias = splitSumScaleBias(NoV, roughness);
  coat.transmittance = 1.0 - strength * fresnelSchlick(CLEAR_COAT_F0, NoV);
  coat.specular = environmentAlong(reflect(-V, coatNormal), roughness) * strength *
                  (CLEAR_COAT_F0 * scaleBias.x + scaleBias.y) * specularOcclusion *
                  specularOcclusionFromAo(NoV, ao, roughness);
  return coat;
}
