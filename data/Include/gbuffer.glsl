// The G-buffer as the deferred shaders read it (the G-buffer pass writes the same layout):
//   0 albedo (RGBA16F): rgb diffuse albedo rho (metal workflow: base * (1 - metalness)), a specular
//     occlusion;
//   1 normal (RGBA32F): world normal (encodeGBufferNormal), w perceptual roughness;
//   2 "LUT" (RGBA16F): x material lookup-table row, y object id, zw free;
//   3 specular (RGBA16F): rgb F0, a 1 where specular is on;
//   4 position (RGB32F): world position;
//   5 emissive (RGBA16F), 6 velocity (RGBA16F), 7 clear coat (RGBA32F: strength, roughness,
//     octahedral normal).
// Units as bound by the deferred light pass: 0, 1, 2, 3, 4, 5, 7 for attachments 0 to 5 and 7,
// depth 8, back-face depth 9, material lookup table 10 (6, free of the G-buffer, holds the
// split-sum table of data/Include/directlight.glsl).

#include "data/Include/common.glsl"

layout(binding = 0) uniform sampler2D uGBuffer0;
layout(binding = 1) uniform sampler2D uGBuffer1;
layout(binding = 2) uniform sampler2D uGBuffer2;
layout(binding = 3) uniform sampler2D uGBuffer3;
layout(binding = 4) uniform sampler2D uGBuffer4;
layout(binding = 7) uniform sampler2D uGBuffer7;
layout(binding = 8) uniform sampler2D uGBufferDepth;
layout(binding = 9) uniform sampler2D uBackfaceDepth;
layout(binding = 10) uniform isampler2D uMaterialLookupTable;

struct SurfaceSample {
  vec3 albedo;
  float specularOcclusion;
  vec3 normal;
  float roughness;
  vec3 f0;
  bool hasSpecular;
  vec3 position;
  int materialRow;
  float windowDepth;
  float clearCoat;  // strength, 0 without a coat
  float clearCoatRoughness;
  vec3 clearCoatNormal;
};

SurfaceSample readSurface(ivec2 pixel) {
  SurfaceSample s;
  vec4 g0 = texelFetch(uGBuffer0, pixel, 0);
  vec4 g1 = texelFetch(uGBuffer1, pixel, 0);
  vec4 g2 = texelFetch(uGBuffer2, pixel, 0);
  vec4 g3 = texelFetch(uGBuffer3, pixel, 0);
  s.albedo = g0.rgb;
  s.specularOcclusion = g0.a;
  s.normal = decodeGBufferNormal(g1);
  s.roughness = g1.w;
  s.materialRow = int(g2.x + 0.5);
  s.f0 = g3.rgb;
  s.hasSpecular = g3.a > 0.5;
  s.position = texelFetch(uGBuffer4, pixel, 0).xyz;
  s.windowDepth = texelFetch(uGBufferDepth, pixel, 0).r;
  vec4 coat = texelFetch(uGBuffer7, pixel, 0);
  s.clearCoat = saturate(coat.x);
  s.clearCoatRoughness = coat.y;
  s.clearCoatNormal = s.clearCoat > 0.0 ? decodeOctahedral(coat.zw) : s.normal;
  return s;
}

// Words 16 to 18 of a material row: translucency strength, wrap lighting, shadow bias (floats).
vec3 readTranslucency(int row) {
  ivec4 texel = texelFetch(uMaterialLookupTable, ivec2(4, row), 0);
  return vec3(intBitsToFloat(texel.r), intBitsToFloat(texel.g), intBitsToFloat(texel.b));
}
