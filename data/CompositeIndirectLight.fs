// Indirect light of every G-buffer surface: the ambient colour and the image-based light.
//   diffuse  = albedo * (ambient * ao + u_lambertBRDF * E(n) * mix(1, ao, "uIblOcclusionAmount")),
//     E the irradiance of the environment's nine spherical-harmonic coefficients (Ramamoorthi and
//     Hanrahan: E = sum_l A_l sum_m L_lm Y_lm(n), A = pi, 2 pi / 3, pi / 4), so a uniform
//     environment of radiance L shows albedo * L; ao is taken per colour channel where the
//     occlusion holds one per channel (ground-truth AO's multi-bounce form follows each channel of
//     the albedo: light bounces back into a crease more in the channels the surface reflects),
//     else the one value in red for all three;
//   specular = (ambient + prefiltered environment along the reflection, level by roughness, times
//     the specular exposure) times the split-sum factor F0 * A + B of the BRDF table, the material's
//     specular occlusion and, with ambient occlusion, the specular occlusion of the AO term
//     (Lagarde and de Rousiers, "Moving Frostbite to PBR", 2014) from the visibility, the least of
//     the channels' occlusion (the multi-bounce form raises it least). The ambient colour is a
//     uniform environment of that radiance: it lights the diffuse and the specular term alike, so metals
//     reflect it without an environment image, and it is what screen-space reflections fall back
//     to where they find nothing.
//     The specular term is multiplied by the multiple-scattering compensation
//     1 + F0 (1 / (A + B) - 1) (data/Include/brdf.glsl), so a rough metal in a uniform environment
//     reflects all of it.
//   clear coat (strength s, its own roughness and normal): its reflection s (0.04 A_c + B_c) of the
//     environment along its own mirror direction, with the same occlusion, and the layers below
//     (diffuse and specular) see 1 - s F_coat(n_c.v) of the light.
// A specular layer adds its reflection to the diffuse part (f = rho / pi + D V F). The view
// direction is viewVector's (the view axis for a parallel projection). The environment, the table
// and the coat's terms are data/Include/environmentlight.glsl's, which the transparent surfaces
// share. Background pixels are left out; the pass blends by source alpha.
#include "data/Include/environmentlight.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outIndirectDiffuse;
layout(location = 1) out vec4 outIndirectSpecular;

uniform sampler2D uGBuffer0;
uniform sampler2D uGBuffer1;
uniform sampler2D uGBuffer3;
uniform sampler2D uGBuffer4;
uniform sampler2D uGBuffer7;
uniform sampler2D uGBufferDepth;
uniform sampler2D uOcclusionBuffer;

uniform vec3 uCameraPosition;
uniform mat4 uViewMatrix;
uniform mat4 uProjectionMatrix;
uniform int uEnableAmbientOcclusion;
uniform int uOcclusionPerColourChannel;
uniform int uEnableIbl;
uniform float uIblOcclusionAmount;

uniform vec3 u_lambertBRDF;
uniform vec3 u_transferFunc_ZHCoeff;
uniform vec3 u_light_SHCoeff0_r;
uniform vec3 u_light_SHCoeff0_g;
uniform vec3 u_light_SHCoeff0_b;
uniform vec3 u_light_SHCoeff1_r;
uniform vec3 u_light_SHCoeff1_g;
uniform vec3 u_light_SHCoeff1_b;
uniform vec3 u_light_SHCoeff2_r;
uniform vec3 u_light_SHCoeff2_g;
uniform vec3 u_light_SHCoeff2_b;

// The transfer coefficients carry A_l times the band's basis constant; dividing it out leaves A_l.
vec3 shIrradiance(vec3 n) {
  vec3 bandA = u_transferFunc_ZHCoeff / vec3(0.282095, 0.488603, 0.630783);
  vec3 y0 = vec3(0.282095 * bandA.x, 0.488603 * n.y * bandA.y, 0.488603 * n.z * bandA.y);
  vec3 y1 = vec3(0.488603 * n.x * bandA.y, 1.092548 * n.x * n.y * bandA.z, 1.092548 * n.y * n.z * bandA.z);
  vec3 y2 = vec3((0.946176 * n.z * n.z - 0.315392) * bandA.z, 1.092548 * n.x * n.z * bandA.z,
                 0.546274 * (n.x * n.x - n.y * n.y) * bandA.z);
  return vec3(dot(u_light_SHCoeff0_r, y0) + dot(u_light_SHCoeff1_r, y1) + dot(u_light_SHCoeff2_r, y2),
              dot(u_light_SHCoeff0_g, y0) + dot(u_light_SHCoeff1_g, y1) + dot(u_light_SHCoeff2_g, y2),
              dot(u_light_SHCoeff0_b, y0) + dot(u_light_SHCoeff1_b, y1) + dot(u_light_SHCoeff2_b, y2));
}

void main() {
  if (isBackgroundDepth(texture(uGBufferDepth, vTexCoord).r)) {
    discard;
  }
  vec4 g0 = texture(uGBuffer0, vTexCoord);
  vec4 g1 = texture(uGBuffer1, vTexCoord);
  vec4 g3 = texture(uGBuffer3, vTexCoord);
  vec3 albedo = g0.rgb;
  float specularOcclusion = g0.a;
  vec3 N = decodeGBufferNormal(g1);
  float roughness = g1.w;
  bool hasSpecular = g3.a > 0.5;
  vec3 P = texture(uGBuffer4, vTexCoord).xyz;
  vec3 V = viewVector(P, uCameraPosition, viewAxisOfWorldToView(uViewMatrix), isOrthographicProjection(uProjectionMatrix));
  float NoV = clamp(dot(N, V), 1e-4, 1.0);

  vec3 ao = vec3(1.0);
  if (uEnableAmbientOcclusion != 0) {
    vec3 occlusion = saturate(texture(uOcclusionBuffer, vTexCoord).rgb);
    ao = uOcclusionPerColourChannel != 0 ? occlusion : occlusion.rrr;
  }
  float visibility = min(ao.r, min(ao.g, ao.b));
  vec2 scaleBias = splitSumScaleBias(NoV, roughness);
  vec3 reflectance = hasSpecular ? (g3.rgb * scaleBias.x + scaleBias.y) * energyCompensation(g3.rgb, scaleBias.x + scaleBias.y)
                                 : vec3(0.0);

  vec3 irradiance = uAmbientColor * ao;
  if (uEnableIbl != 0) {
    irradiance += u_lambertBRDF * max(shIrradiance(uEnvironmentMatrix * N), vec3(0.0)) *
                  mix(vec3(1.0), ao, saturate(uIblOcclusionAmount));
  }
  vec3 diffuse = albedo * irradiance;

  vec3 specular = vec3(0.0);
  if (hasSpecular) {
    specular = environmentAlong(reflect(-V, N), roughness) * reflectance * specularOcclusion *
               specularOcclusionFromAo(NoV, visibility, roughness);
  }

  vec4 coat = texture(uGBuffer7, vTexCoord);
  ClearCoatEnvironment coatTerms =
      clearCoatEnvironment(decodeOctahedral(coat.zw), V, saturate(coat.x), coat.y, specularOcclusion, visibility);
  diffuse *= coatTerms.transmittance;
  specular = specular * coatTerms.transmittance + coatTerms.specular;
  outIndirectDiffuse = vec4(diffuse, 1.0);
  outIndirectSpecular = vec4(specular, 1.0);
}
