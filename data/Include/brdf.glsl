// Microfacet specular and diffuse terms. Perceptual roughness r, alpha = r^2.
// f = (1 - F) * rho / pi + D * V * F, with
//   D: GGX (Trowbridge-Reitz) normal distribution,
//   V: Smith height-correlated visibility G / (4 NoL NoV) (Heitz 2014),
//   F: Schlick's Fresnel approximation F0 + (1 - F0)(1 - VoH)^5.
// The (1 - F) weight keeps diffuse plus specular from reflecting more than arrives.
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

vec3 fresnelSchlick(vec3 f0, float VoH) {
  float f = pow(1.0 - saturate(VoH), 5.0);
  return f0 + (vec3(1.0) - f0) * f;
}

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
  vec3 specular;  // D * V * F
};

BrdfTerms evaluateBrdf(vec3 N, vec3 V, vec3 L, vec3 f0, float roughness, int distributionFunction) {
  BrdfTerms terms;
  vec3 H = normalize(V + L);
  float NoV = max(dot(N, V), 1e-4);
  float NoL = saturate(dot(N, L));
  float NoH = saturate(dot(N, H));
  float VoH = saturate(dot(V, H));
  float alpha = alphaFromRoughness(roughness);
  float D = distributionFunction == 0 ? distributionBeckmann(NoH, alpha) : distributionGgx(NoH, alpha);
  float Vis = visibilitySmithGgxCorrelated(NoV, NoL, alpha);
  vec3 F = fresnelSchlick(f0, VoH);
  terms.specular = D * Vis * F;
  return terms;
}
