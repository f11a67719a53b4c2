// The split-sum BRDF table (Karis 2013) for GGX with Smith height-correlated visibility:
//   x = NdotV, y = perceptual roughness (at texel centres), V = (sqrt(1 - NoV^2), 0, NoV),
//   A = (1/N) sum (1 - Fc) * G_vis,  B = (1/N) sum Fc * G_vis,  Fc = (1 - VoH)^5,
//   G_vis = 4 * Vis * NoL * VoH / NoH, with half vectors importance-sampled from D.
// The specular integral over a prefiltered environment is then pref * (F0 * A + B).
#include "data/Include/brdf.glsl"

in vec2 vTexCoord;

layout(location = 0) out vec2 outScaleBias;

const uint SAMPLE_COUNT = 4096u;

vec2 integrateBrdf(float NoV, float roughness) {
  vec3 V = vec3(sqrt(1.0 - NoV * NoV), 0.0, NoV);
  float alpha = roughness * roughness;
  float A = 0.0;
  float B = 0.0;
  for (uint i = 0u; i < SAMPLE_COUNT; ++i) {
    vec3 H = importanceSampleGgx(hammersley(i, SAMPLE_COUNT), alpha);
    vec3 L = 2.0 * dot(V, H) * H - V;
    float NoL = saturate(L.z);
    float NoH = saturate(H.z);
    float VoH = saturate(dot(V, H));
    if (NoL > 0.0) {
      float visibility = visibilitySmithGgxCorrelated(NoV, NoL, alpha);
      float weight = 4.0 * visibility * NoL * VoH / max(NoH, 1e-7);
      float Fc = pow(1.0 - VoH, 5.0);
      A += (1.0 - Fc) * weight;
      B += Fc * weight;
    }
  }
  return vec2(A, B) / float(SAMPLE_COUNT);
}

void main() {
  outScaleBias = integrateBrdf(max(vTexCoord.x, 1e-4), vTexCoord.y);
}
