// The compose of the screen-space reflections into the indirect light.
//
// For a pixel whose material has screen-space reflections on (material row texel 1, bit 0; bit 1
// replaces the G-buffer's reflectance and roughness by the row's words 5 and 6, 1 - glossiness),
// the hit of the ray march picks the reflected radiance from the convolution chain: the cone of the
// pixel's roughness (Uludag's cone angle for the Phong power of the GGX alpha) covers, at the
// screen-space distance a to the hit, an isosceles triangle whose incircle of radius r chooses
// the level log2(2 r) in pixels, read trilinearly. The radiance is scaled by the material's
// exposure (word 7) and by the split-sum weight F0 A + B of the BRDF table at (n.v, roughness)
// with the multiple-scattering compensation of the indirect light, and by the specular occlusion.
// Its confidence is the hit, times the Hi-Z visibility at that level, times the screen-edge fade and
// the travel fade. The screen-edge fade is a border band: with e = max |2 uv - 1| at the hit (0 at
// the centre, 1 at the image's edge), a hit keeps its whole weight up to e = end - band and fades
// linearly to nothing at e = end, saturate((end - e) / band), band and end being "uSsrScreenEdgeFade"
// (the defaults 0.2 and 1 keep the inner 80 % whole and reach 0 at the edge); a band of 0 cuts at
// end. The travel fade is 1 up to its start and falls linearly to 0 at its end, both shares of
// maxRayDistance travelled ("uSsrTravelFade").
//
// Draw buffer 1 (indirect specular) gets the weighted radiance with the confidence as alpha,
// blended over the environment's share; draw buffer 0 is masked by the pass and written only to
// have a defined output. A pixel without a hit (or without the chain, or whose material does not
// reflect) adds nothing: it is discarded, which leaves exactly what blending a zero confidence
// would, without the blend.
#include "data/Include/brdf.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outUnused;
layout(location = 1) out vec4 outReflection;

layout(binding = 0) uniform isampler2D uMaterialLookupTable;
layout(binding = 1) uniform sampler2D uGBuffer0;
layout(binding = 2) uniform sampler2D uGBuffer1;
layout(binding = 3) uniform sampler2D uGBuffer2;
layout(binding = 4) uniform sampler2D uGBuffer3;
layout(binding = 5) uniform sampler2D uGBuffer4;
layout(binding = 6) uniform sampler2D uGBuffer5;
layout(binding = 7) uniform sampler2D uBrdfTexture;
layout(binding = 8) uniform sampler2D uReflectionBuffer;
layout(binding = 9) uniform sampler2D uConvolutionTexture;
layout(binding = 10) uniform sampler2D uVisibilityTexture;

uniform vec3 uCameraPosition;
uniform mat4 uViewMatrix;
uniform vec2 uSsrScreenEdgeFade;
uniform vec2 uSsrTravelFade;
uniform float uConvolutionWidth;
uniform float uConvolutionHeight;
uniform int uHasVisibilityTexture;
// 1 for a parallel projection: every view ray runs along the view axis.
uniform int uIsOrthographic;

float screenEdgeFade(float edge, vec2 bandAndEnd) {
  if (bandAndEnd.x <= 0.0) {
    return edge < bandAndEnd.y ? 1.0 : 0.0;
  }
  return saturate((bandAndEnd.y - edge) / bandAndEnd.x);
}

float fadeOut(float value, vec2 range) {
  if (range.y <= range.x) {
    return value < range.x ? 1.0 : 0.0;
  }
  return 1.0 - saturate((value - range.x) / (range.y - range.x));
}

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec4 hit = texelFetch(uReflectionBuffer, pixel, 0);
  if (hit.z <= 0.0 || uConvolutionWidth <= 0.0 || uConvolutionHeight <= 0.0) {
    discard;
  }
  ivec2 tableSize = textureSize(uMaterialLookupTable, 0);
  int row = int(texelFetch(uGBuffer2, pixel, 0).x + 0.5);
  if (tableSize.y <= 0 || row < 0 || row >= tableSize.y) {
    discard;
  }
  ivec4 reflection = texelFetch(uMaterialLookupTable, ivec2(1, row), 0);
  if ((reflection.r & 1) == 0) {
    discard;
  }
  outUnused = vec4(0.0);
  vec4 g1 = texelFetch(uGBuffer1, pixel, 0);
  vec4 g3 = texelFetch(uGBuffer3, pixel, 0);
  vec3 normal = decodeGBufferNormal(g1);
  float roughness = g1.w;
  vec3 f0 = g3.rgb;
  if ((reflection.r & 2) != 0) {
    f0 = vec3(intBitsToFloat(reflection.g));
    roughness = 1.0 - intBitsToFloat(reflection.b);
  }
  roughness = clamp(roughness, 0.0, 1.0);
  float exposure = intBitsToFloat(reflection.a);
  vec3 position = texelFetch(uGBuffer4, pixel, 0).xyz;
  vec3 v = viewVector(position, uCameraPosition, viewAxisOfWorldToView(uViewMatrix), uIsOrthographic != 0);
  float NoV = saturate(dot(normal, v));

  // Cone footprint at the hit, in pixels of the chain's level 0.
  vec2 convolutionSize = vec2(uConvolutionWidth, uConvolutionHeight);
  vec2 uv = (vec2(pixel) + 0.5) / convolutionSize;
  float a = length((hit.xy - uv) * convolutionSize);
  float alpha = max(roughness, MIN_ROUGHNESS);
  alpha *= alpha;
  float power = max(2.0 / (alpha * alpha) - 2.0, 0.0);
  float coneAngle = acos(clamp(pow(0.244, 1.0 / (power + 1.0)), -1.0, 1.0));
  float h = a * tan(min(coneAngle, 1.5));
  float radius = h > 1e-6 ? a * (sqrt(a * a + 4.0 * h * h) - a) / (4.0 * h) : 0.0;
  float maxLevel = floor(log2(max(convolutionSize.x, convolutionSize.y)));
  float level = radius > 0.5 ? clamp(log2(2.0 * radius), 0.0, maxLevel) : 0.0;

  vec3 radiance = textureLod(uConvolutionTexture, hit.xy, level).rgb * max(exposure, 0.0);
  float visibility = uHasVisibilityTexture != 0 ? saturate(textureLod(uVisibilityTexture, hit.xy, level).r) : 1.0;
  vec2 brdf = texture(uBrdfTexture, vec2(NoV, roughness)).rg;
  vec3 weight = (f0 * brdf.x + brdf.y) * energyCompensation(f0, brdf.x + brdf.y);
  float specularOcclusion = texelFetch(uGBuffer0, pixel, 0).a;

  vec2 edge = abs(hit.xy * 2.0 - 1.0);
  float confidence = saturate(hit.z) * visibility * screenEdgeFade(max(edge.x, edge.y), uSsrScreenEdgeFade) *
                     fadeOut(hit.w, uSsrTravelFade);
  outReflection = vec4(radiance * weight * specularOcclusion, confidence);
}
