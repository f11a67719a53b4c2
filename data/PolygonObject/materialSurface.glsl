// The surface a polygon object's material gives a fragment, shared by the G-buffer pass and the
// forward path: texture coordinates and their projection, the mask (a cut fragment is
// discarded), parallax, base colour, normal and clear-coat maps, glossiness, the metal and
// specular workflows and emission. Reads the material uniforms of the material shader uniforms.
// MATERIAL_TEXTURES_KNOWN builds a program for one set of material textures: only the texture
// branches of the MATERIAL_USES_... definitions are compiled (their "uUse..." switches still
// apply). A software rasteriser runs every branch under a mask, so a program with every texture
// branch costs the sampling of all of them for each fragment.
#include "data/Include/common.glsl"
#include "data/Include/polygon.glsl"
#include "data/PolygonObject/materialMask.glsl"

uniform vec3 uEyePositionWorld;

// Towards the viewer from a point of the surface, in the camera's projection (data/Include/common.glsl).
vec3 surfaceViewVector(vec3 worldPosition) {
  return viewVector(worldPosition, uEyePositionWorld, viewAxisOfWorldToView(uViewMatrix),
                    isOrthographicProjection(uProjectionMatrix));
}

uniform int uUseDiffuseTexture;
uniform vec3 uDiffuseColor;
uniform int uDiffuseColorMixMode;
uniform float uDiffuseMixStrength;
uniform sampler2D uDiffuseTexture;
uniform float uDiffuseTextureBrightness, uDiffuseTextureContrast, uDiffuseTextureGamma;
uniform int uDiffuseTextureInvert;

uniform int uUseNormalTexture;
uniform sampler2D uNormalTexture;
uniform float uNormalStrength;
uniform int uFlipNormalRed, uFlipNormalGreen;

uniform int uShaderworkflow;
uniform float uUseMetalWorkflow;
uniform vec3 uSpecularColor;
uniform float uSpecularBrightness;
uniform int uSpecularColorMixMode;
uniform float uSpecularMixStrength;
uniform int uUseSpecularTexture;
uniform sampler2D uSpecularTexture;
uniform float uSpecularTextureBrightness, uSpecularTextureContrast, uSpecularTextureGamma;
uniform int uSpecularTextureInvert;
uniform float uMetalness;
uniform int uMetalnessColorMixMode;
uniform float uMetalnessMixStrength;
uniform int uUseMetalTexture;
uniform vec4 uMetalnessChannelSelection;
uniform sampler2D uMetalTexture;
uniform float uMetalTextureBrightness, uMetalTextureContrast, uMetalTextureGamma;
uniform int uMetalTextureInvert;
uniform float uReflectance;

uniform float uGlossiness;
uniform int uUseGlossinessTexture;
uniform sampler2D uGlossinessTexture;
uniform float uGlossinessTextureBrightness, uGlossinessTextureContrast, uGlossinessTextureGamma;
uniform int uGlossinessTextureInvert;
uniform int uGlossinessColorMixMode;
uniform float uGlossinessMixStrength;
uniform vec4 uGlossinessChannelSelection;

uniform int uUseEmissiveTexture;
uniform vec3 uEmissiveColor;
uniform float uEmissiveBrightness, uEmissiveStrength;
uniform int uEmissiveColorMixMode;
uniform float uEmissiveMixStrength;
uniform int uEmissiveAttenuationType;
uniform float uEmissiveAttenuationStart, uEmissiveAttenuationDistance;
uniform sampler2D uEmissiveTexture;
uniform float uEmissiveTextureBrightness, uEmissiveTextureContrast, uEmissiveTextureGamma;
uniform int uEmissiveTextureInvert;

uniform float uClearCoatStrength, uClearCoatRoughness, uClearCoatNormalBlend;
uniform int uClearCoatUseNormalTexture;
uniform sampler2D uClearCoatNormalTexture;
uniform float uClearCoatNormalStrength;
uniform int uClearCoatFlipNormalRed, uClearCoatFlipNormalGreen;
uniform int uClearCoatUseGlossinessTexture;
uniform sampler2D uClearCoatGlossinessTexture;
uniform float uClearCoatGlossinessTextureBrightness, uClearCoatGlossinessTextureContrast,
    uClearCoatGlossinessTextureGamma;
uniform int uClearCoatGlossinessTextureInvert;
uniform int uClearCoatGlossinessColorMixMode;
uniform float uClearCoatGlossinessMixStrength;
uniform vec4 uClearCoatGlossinessChannelSelection;

uniform int uUseParallaxMapping;
uniform sampler2D uHeightMap;
uniform float uHeightMapBrightness, uHeightMapContrast, uHeightMapGamma;
uniform int uHeightMapInvert;
uniform float uParallaxHeightScale;
uniform vec4 uHeightMapChannelSelection;
uniform int uParallaxSteps;
uniform float uParallaxStrength;

// Mix modes: 0 the colour over the texture by the strength, 1 add, 2 subtract, 3 multiply.
vec3 mixColor(vec3 textureValue, vec3 colorValue, int mode, float strength) {
  switch (mode) {
    case 1: return textureValue + colorValue * strength;
    case 2: return max(textureValue - colorValue * strength, vec3(0.0));
    case 3: return textureValue * mix(vec3(1.0), colorValue, strength);
    default: return mix(textureValue, colorValue, strength);
  }
}

// A tangent-space normal map: flips per channel, the strength scales the tilt.
vec3 mappedNormal(sampler2D map, vec2 uv, int flipRed, int flipGreen, float strength, mat3 tbn) {
  vec3 t = texture(map, uv).rgb * 2.0 - 1.0;
  t.x = flipRed != 0 ? -t.x : t.x;
  t.y = flipGreen != 0 ? -t.y : t.y;
  t.xy *= strength;
  return normalize(tbn * normalize(vec3(t.xy, max(t.z, 1.0e-4))));
}

// Steep parallax: march the height field along the view ray in tangent space. The loop's exit
// differs between neighbouring pixels, where implicit derivatives are undefined: every tap reads
// with the footprint (uvDx, uvDy) of the unshifted coordinates, taken in uniform control flow.
vec2 parallaxOffset(vec2 uv, vec3 viewTangent, vec2 uvDx, vec2 uvDy) {
  if (uUseParallaxMapping == 0 || uParallaxSteps <= 0 || viewTangent.z <= 0.0) {
    return uv;
  }
  float layer = 1.0 / float(uParallaxSteps);
  vec2 stepUv = viewTangent.xy / viewTangent.z * uParallaxHeightScale * uParallaxStrength * layer;
  float depth = 0.0;
  for (int i = 0; i < uParallaxSteps; ++i) {
    vec4 h = adjustTexel(textureGrad(uHeightMap, uv, uvDx, uvDy), uHeightMapBrightness, uHeightMapContrast,
                         uHeightMapGamma, uHeightMapInvert);
    if (depth >= 1.0 - dot(h, uHeightMapChannelSelection)) {
      break;
    }
    uv -= stepUv;
    depth += layer;
  }
  return uv;
}

struct MaterialSurface {
  vec3 albedo;     // diffuse albedo (linear)
  vec3 normal;     // shading normal (world)
  float roughness; // perceptual
  vec3 f0;         // reflectance at normal incidence
  vec3 emissive;   // emitted radiance
  vec3 clearCoatNormal;
  float clearCoatRoughness;
  vec2 uv;         // material coordinates after tiling and parallax
};

MaterialSurface evaluateMaterialSurface(vec3 worldPosition, vec3 worldNormal, vec4 worldTangent, vec2 texCoord) {
  vec3 geometricNormal = normalize(gl_FrontFacing ? worldNormal : -worldNormal);
  vec4 vertexTangent = worldTangent;
  vec3 tangent = vertexTangent.xyz - geometricNormal * dot(geometricNormal, vertexTangent.xyz);
  bool hasTangent = dot(tangent, tangent) > 1.0e-12;
  tangent = hasTangent ? normalize(tangent) : vec3(0.0);
  vec3 bitangent = cross(geometricNormal, tangent) * (vertexTangent.w < 0.0 ? -1.0 : 1.0);
  mat3 tbn = mat3(tangent, bitangent, geometricNormal);

  vec2 uv = materialTexcoord(worldPosition, geometricNormal, texCoord);
  float coverage = textureCoverage(uv);
  uv = seamlessRepeat(uv);
  vec3 toEye = uEyePositionWorld - worldPosition;
#if !defined(MATERIAL_TEXTURES_KNOWN) || defined(MATERIAL_USES_HEIGHT_MAP)
  vec2 uvDx = dFdx(uv);
  vec2 uvDy = dFdy(uv);
  if (hasTangent) {
    uv = parallaxOffset(uv, transpose(tbn) * surfaceViewVector(worldPosition), uvDx, uvDy);
  }
#endif

  if (isCutByMask(uv)) {
    discard;
  }

  vec3 baseColor = uDiffuseColor;
#if !defined(MATERIAL_TEXTURES_KNOWN) || defined(MATERIAL_USES_DIFFUSE_TEXTURE)
  if (uUseDiffuseTexture != 0) {
    vec3 t = adjust(texture(uDiffuseTexture, uv).rgb, uDiffuseTextureBrightness, uDiffuseTextureContrast,
                    uDiffuseTextureGamma, uDiffuseTextureInvert);
    baseColor = mix(uDiffuseColor, mixColor(t, uDiffuseColor, uDiffuseColorMixMode, uDiffuseMixStrength), coverage);
  }
#endif

  vec3 n = geometricNormal;
#if !defined(MATERIAL_TEXTURES_KNOWN) || defined(MATERIAL_USES_NORMAL_TEXTURE)
  if (uUseNormalTexture != 0 && hasTangent) {
    n = mappedNormal(uNormalTexture, uv, uFlipNormalRed, uFlipNormalGreen, uNormalStrength, tbn);
  }
#endif

  vec3 clearCoatNormal = geometricNormal;
#if !defined(MATERIAL_TEXTURES_KNOWN) || defined(MATERIAL_USES_CLEAR_COAT_NORMAL_TEXTURE)
  if (uClearCoatUseNormalTexture != 0 && hasTangent) {
    clearCoatNormal = mappedNormal(uClearCoatNormalTexture, uv, uClearCoatFlipNormalRed, uClearCoatFlipNormalGreen,
                                   uClearCoatNormalStrength, tbn);
  }
#endif
  // The blend lets the coat follow the base's normal map.
  clearCoatNormal = normalize(mix(clearCoatNormal, n, clamp(uClearCoatNormalBlend, 0.0, 1.0)));

  float glossiness = uGlossiness;
#if !defined(MATERIAL_TEXTURES_KNOWN) || defined(MATERIAL_USES_GLOSSINESS_TEXTURE)
  if (uUseGlossinessTexture != 0) {
    vec4 g = adjustTexel(texture(uGlossinessTexture, uv), uGlossinessTextureBrightness, uGlossinessTextureContrast,
                    uGlossinessTextureGamma, uGlossinessTextureInvert);
    float fromTexture = dot(g, uGlossinessChannelSelection);
    glossiness = mixColor(vec3(fromTexture), vec3(uGlossiness), uGlossinessColorMixMode, uGlossinessMixStrength).x;
  }
#endif
  float roughness = clamp(1.0 - glossiness, 0.02, 1.0);

  float metalness = uMetalness;
#if !defined(MATERIAL_TEXTURES_KNOWN) || defined(MATERIAL_USES_METAL_TEXTURE)
  if (uUseMetalTexture != 0) {
    vec4 m = adjustTexel(texture(uMetalTexture, uv), uMetalTextureBrightness, uMetalTextureContrast,
                    uMetalTextureGamma, uMetalTextureInvert);
    metalness = mixColor(vec3(dot(m, uMetalnessChannelSelection)), vec3(uMetalness),
                         uMetalnessColorMixMode, uMetalnessMixStrength).x;
  }
#endif
  metalness = clamp(metalness, 0.0, 1.0);
  vec3 specularColor = uSpecularColor * uSpecularBrightness;
#if !defined(MATERIAL_TEXTURES_KNOWN) || defined(MATERIAL_USES_SPECULAR_TEXTURE)
  if (uUseSpecularTexture != 0) {
    vec3 s = adjust(texture(uSpecularTexture, uv).rgb, uSpecularTextureBrightness, uSpecularTextureContrast,
                    uSpecularTextureGamma, uSpecularTextureInvert);
    specularColor = mixColor(s, uSpecularColor, uSpecularColorMixMode, uSpecularMixStrength) * uSpecularBrightness;
  }
#endif
  // Dielectric F0 from the reflectance value: 0.5 gives 4 %, the reflectance of common dielectrics.
  vec3 dielectricF0 = vec3(0.16 * uReflectance * uReflectance);
  vec3 albedo = baseColor;
  vec3 f0 = specularColor;
  if (uShaderworkflow == 0) {
    albedo = baseColor * (1.0 - metalness);
    f0 = mix(dielectricF0, baseColor, metalness);
  } else if (uShaderworkflow == 2) {
    albedo = baseColor * (1.0 - metalness);
    f0 = mix(specularColor + dielectricF0, baseColor, metalness);
  }

  vec3 emissive = uEmissiveColor;
#if !defined(MATERIAL_TEXTURES_KNOWN) || defined(MATERIAL_USES_EMISSIVE_TEXTURE)
  if (uUseEmissiveTexture != 0) {
    vec3 e = adjust(texture(uEmissiveTexture, uv).rgb, uEmissiveTextureBrightness, uEmissiveTextureContrast,
                    uEmissiveTextureGamma, uEmissiveTextureInvert);
    emissive = mix(uEmissiveColor, mixColor(e, uEmissiveColor, uEmissiveColorMixMode, uEmissiveMixStrength), coverage);
  }
#endif
  emissive *= uEmissiveBrightness * uEmissiveStrength;
  if (uEmissiveAttenuationType != 0) {
    float distanceFromEye = length(toEye);
    float fade = clamp((distanceFromEye - uEmissiveAttenuationStart) / max(uEmissiveAttenuationDistance, 1.0e-4),
                       0.0, 1.0);
    emissive *= uEmissiveAttenuationType == 2 ? (1.0 - fade) * (1.0 - fade) : 1.0 - fade;
  }

  float clearCoatRoughness = uClearCoatRoughness;
#if !defined(MATERIAL_TEXTURES_KNOWN) || defined(MATERIAL_USES_CLEAR_COAT_GLOSSINESS_TEXTURE)
  if (uClearCoatUseGlossinessTexture != 0) {
    vec4 g = adjustTexel(texture(uClearCoatGlossinessTexture, uv), uClearCoatGlossinessTextureBrightness,
                    uClearCoatGlossinessTextureContrast, uClearCoatGlossinessTextureGamma,
                    uClearCoatGlossinessTextureInvert);
    float gloss = dot(g, uClearCoatGlossinessChannelSelection);
    clearCoatRoughness = mixColor(vec3(1.0 - gloss), vec3(uClearCoatRoughness), uClearCoatGlossinessColorMixMode,
                                  uClearCoatGlossinessMixStrength).x;
  }
#endif

  MaterialSurface surface;
  surface.albedo = albedo;
  surface.normal = n;
  surface.roughness = roughness;
  surface.f0 = f0;
  surface.emissive = emissive;
  surface.clearCoatNormal = clearCoatNormal;
  surface.clearCoatRoughness = clamp(clearCoatRoughness, 0.0, 1.0);
  surface.uv = uv;
  return surface;
}
