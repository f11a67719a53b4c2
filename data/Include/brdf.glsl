// Microfacet specular and diffuse terms. Perceptual roughness r, alpha = r^2.
// f = rho / pi + D * V * F * c, with
//   D: GGX (Trowbridge-Reitz) or Beckmann normal distribution ("uDistributionFunction" 1 or 0),
//   V: the Smith height-correlated visibility G / (4 NoL NoV) of that distribution (Heitz 2014),
//   F: Schlick's Fresnel approximation F0 + (1 - F0)(1 - VoH)^5,
//   c: the multiple-scattering compensation 1 + F0 (1 / E - 1), E = A + B of the split-sum table
//      (the lobe's directional albedo with F = 1), which gives back the energy that one
//      scattering event loses on rough surfaces (Kulla and Conty 2017, in Filament's form).
// A clear coat on top adds a second GGX lobe of F0 0.04 and its own roughness and normal, weighted
// by its strength s, and the layer below sees what the coat lets through, 1 - s F_coat.
// Every term is 0, never NaN, where the light is below the surface (N.L <= 0) and where the view
// and light directions are opposite (no half vector).
#include "data/Include/common.glsl"

const float MIN_ROUGHNESS = 0.045;  // keeps D finite in half floats

float alphaFromRoughness(float roughness) {
  float r = max(roughness, MIN_ROUGHNESS);
  return r * r;
}

float distributionGgx(float NoH, float alpha) {
  float a2 = alpha * alpha;
  float d = NoH * NoH * (a2 - 1.0) + 1.0;
  return a2 / (PI * d * d);
}

// Beckmann distribution, the alternative the lighting shaders offer through uDistributionFunction.
float distributionBeckmann(float NoH, float alpha) {
  float c2 = max(NoH * NoH, 1e-6);
  float a2 = alpha * alpha;
  return exp((c2 - 1.0) / (a2 * c2)) / (PI * a2 * c2 * c2);
}

float visibilitySmithGgxCorrelated(float NoV, float NoL, float alpha) {
  float a2 = alpha * alpha;
  float lambdaV = NoL * sqrt(NoV * NoV * (1.0 - a2) + a2);
  float lambdaL = NoV * sqrt(NoL * NoL * (1.0 - a2) + a2);
  return 0.5 / max(lambdaV + lambdaL, 1e-7);
}

// Smith's Lambda of the Beckmann distribution for a direction of cosine c, in Walter et al.'s
// rational form (EGSR 2007), which is within 0.4 % of the exact erf expression.
float lambdaBeckmann(float c, float alpha) {
  c = max(c, 1e-4);
  float a = c / (alpha * sqrt(max(1.0 - c * c, 1e-8)));
  return a < 1.6 ? (1.0 - 1.259 * a + 0.396 * a * a) / (3.535 * a + 2.181 * a * a) : 0.0;
}

// The height-correlated Smith visibility of the Beckmann distribution, G2 / (4 NoL NoV) with
// G2 = 1 / (1 + Lambda(v) + Lambda(l)).
float visibilitySmithBeckmannCorrelated(float NoV, float NoL, float alpha) {
  float G = 1.0 / (1.0 + lambdaBeckmann(NoV, alpha) + lambdaBeckmann(NoL, alpha));
  return G / max(4.0 * NoV * NoL, 1e-7);
}

const int DISTRIBUTION_BECKMANN = 0;
const int DISTRIBUTION_GGX = 1;

// D * V of the chosen distribution, each with its own visibility term.
float distributionVisibility(float NoH, float NoV, float NoL, float alpha, int distributionFunction) {
  if (distributionFunction == DISTRIBUTION_BECKMANN) {
    return distributionBeckmann(NoH, alpha) * visibilitySmithBeckmannCorrelated(NoV, NoL, alpha);
  }
  return distributionGgx(NoH, alpha) * visibilitySmithGgxCorrelated(NoV, NoL, alpha);
}

vec3 fresnelSchlick(vec3 f0, float VoH) {
  float f = pow(1.0 - saturate(VoH), 5.0);
  return f0 + (vec3(1.0) - f0) * f;
}

float fresnelSchlick(float f0, float VoH) {
  return f0 + (1.0 - f0) * pow(1.0 - saturate(VoH), 5.0);
}

// The half vector of V and L, or N where they are opposite and it does not exist (every term that
// uses it is then 0 through N.L or V.H).
vec3 halfVector(vec3 V, vec3 L, vec3 N) {
  vec3 sum = V + L;
  float length2 = dot(sum, sum);
  return length2 > 1e-12 ? sum * inversesqrt(length2) : N;
}

// The multiple-scattering compensation of a lobe whose directional albedo with F = 1 is
// `directionalAlbedo` (A + B of the split-sum table at its N.V and roughness); 1 where no table
// is bound (it reads 0).
vec3 energyCompensation(vec3 f0, float directionalAlbedo) {
  return directionalAlbedo > 0.0 ? vec3(1.0) + f0 * (1.0 / max(directionalAlbedo, 0.1) - 1.0) : vec3(1.0);
}

// The clear coat's reflectance at normal incidence (an index of refraction of 1.5).
const float CLEAR_COAT_F0 = 0.04;

// A GGX-distributed half vector around +z for the sample xi (pdf of h: D * NoH).
vec3 importanceSampleGgx(vec2 xi, float alpha) {
  float a2 = alpha * alpha;
  float phi = 2.0 * PI * xi.x;
  float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (a2 - 1.0) * xi.y));
  float sinTheta = sqrt(1.0 - cosTheta * cosTheta);
  return vec3(sinTheta * cos(phi), sinTheta * sin(phi), cosTheta);
}

// f = rho / pi + D * V * F: the diffuse lobe is not weighted by the specular layer's (1 - F), as
// the path-traced reference of the example scene shows its glossy dielectrics.
struct BrdfTerms {
  vec3 specular;  // D * V * F, without the energy compensation
};

BrdfTerms evaluateBrdf(vec3 N, vec3 V, vec3 L, vec3 f0, float roughness, int distributionFunction) {
  BrdfTerms terms;
  terms.specular = vec3(0.0);
  float NoL = dot(N, L);
  if (NoL <= 0.0) {
    return terms;
  }
  vec3 H = halfVector(V, L, N);
  float NoV = max(dot(N, V), 1e-4);
  float NoH = saturate(dot(N, H));
  float VoH = saturate(dot(V, H));
  float alpha = alphaFromRoughness(roughness);
  terms.specular = distributionVisibility(NoH, NoV, NoL, alpha, distributionFunction) * fresnelSchlick(f0, VoH);
  return terms;
}

// A surface as the lighting shaders shade it: the normal, the direction towards the viewer
// (viewVector), the specular layer and, with a strength above 0, the clear coat over it.
struct ShadedSurface {
  vec3 N;
  vec3 V;
  vec3 f0;
  float roughness;
  bool hasSpecular;
  vec3 energyCompensation;  // energyCompensation(f0, A + B); 1 leaves the single-scattering lobe
  float clearCoat;          // strength in [0, 1]
  float clearCoatRoughness;
  vec3 clearCoatNormal;
};

ShadedSurface shadedSurface(vec3 N, vec3 V, vec3 f0, float roughness, bool hasSpecular) {
  ShadedSurface s;
  s.N = N;
  s.V = V;
  s.f0 = f0;
  s.roughness = roughness;
  s.hasSpecular = hasSpecular;
  s.energyCompensation = vec3(1.0);
  s.clearCoat = 0.0;
  s.clearCoatRoughness = 0.0;
  s.clearCoatNormal = N;
  return s;
}

// The clear coat's share of one light direction: its own lobe (strength times D V F of a GGX
// lobe with F0 0.04 around the coat's normal) and what it lets through to the layers below.
struct ClearCoatTerms {
  float specular;       // s D V F_coat
  float transmittance;  // 1 - s F_coat
};

ClearCoatTerms evaluateClearCoat(vec3 coatNormal, vec3 V, vec3 L, float strength, float roughness) {
  ClearCoatTerms terms;
  terms.specular = 0.0;
  terms.transmittance = 1.0;
  float NoL = dot(coatNormal, L);
  if (strength <= 0.0 || NoL <= 0.0) {
    return terms;
  }
  vec3 H = halfVector(V, L, coatNormal);
  float NoV = max(dot(coatNormal, V), 1e-4);
  float NoH = saturate(dot(coatNormal, H));
  float F = strength * fresnelSchlick(CLEAR_COAT_F0, saturate(dot(V, H)));
  float alpha = alphaFromRoughness(roughness);
  terms.specular = distributionGgx(NoH, alpha) * visibilitySmithGgxCorrelated(NoV, NoL, alpha) * F;
  terms.transmittance = 1.0 - F;
  return terms;
}
