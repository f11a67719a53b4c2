// Second pass of the screen-space subsurface scattering (after Jimenez et al., "Separable
// Subsurface Scattering", 2015, gathered here in one pass over a disc). Each scattering pixel
// gathers the diffuse light of a disc whose radius is the material's surface-scattering strength
// in scene units, projected at the pixel's view distance. Taps lie on a golden-angle spiral in
// opposite pairs, each tap reading one texel, and their radii follow the
// material's sample distribution (1 spreads them evenly over the disc's area, larger values
// gather them towards the centre); each tap is weighted by its share of the disc's area and by the
// skin-like sum of five Gaussians, whose width per channel follows the subsurface colour (a
// channel with a larger value scatters farther). The weights are normalised per channel: light is
// redistributed, never created or lost. A tap on another surface (farther in depth by the
// material's depth falloff) or on a pixel that does not scatter contributes the centre's light
// instead, so nothing bleeds across silhouettes or into other materials. The direct specular and
// emissive light is added unblurred.
// SSS_PASS_THROUGH builds the program for frames whose scene has no scattering material: every
// pixel then takes the unscattered branch, which it alone keeps (a software rasteriser would run
// the gather under a mask for pixels that skip it).
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uGBuffer2;
layout(binding = 1) uniform isampler2D uMaterialLookupTable;
layout(binding = 2) uniform sampler2D uDiffuseLight;
layout(binding = 3) uniform sampler2D uDepthTexture;
layout(binding = 4) uniform sampler2D uDirectSpecularEmissiveLight;

uniform float uNearPlane;
uniform float uFarPlane;
#ifdef ORTHOGRAPHIC_PROJECTION
uniform vec2 uCameraWidthHeight;
#else
uniform vec2 uFov;
#endif

const int MAX_TAPS = 64;
const float MAX_RADIUS_PIXELS = 64.0;
const float GOLDEN_ANGLE = 2.39996322972865332;

// View distance of a window depth of the buffer's convention.
float viewDistance(float windowZ) {
#ifdef ORTHOGRAPHIC_PROJECTION
  return linearViewDepth(windowZ, uNearPlane, uFarPlane, true);
#else
  return linearViewDepth(windowZ, uNearPlane, uFarPlane, false);
#endif
}

// The diffusion profile at radius r (in units where the disc's edge is 3), per channel width.
vec3 profile(float r, vec3 width) {
  const float variances[5] = float[5](0.0484, 0.187, 0.567, 1.99, 7.41);
  const float amounts[5] = float[5](0.100, 0.118, 0.113, 0.358, 0.078);
  vec3 rr = vec3(r) / width;
  vec3 value = vec3(0.0);
  for (int i = 0; i < 5; ++i) {
    value += amounts[i] * exp(-rr * rr / (2.0 * variances[i])) / (2.0 * PI * variances[i]);
  }
  return value;
}

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec2 size = vec2(textureSize(uDiffuseLight, 0));
  vec4 centre = texelFetch(uDiffuseLight, pixel, 0);
  vec3 specularEmissive = texture(uDirectSpecularEmissiveLight, vTexCoord).rgb;
#if defined(SSS_PASS_THROUGH)
  outColor = vec4(centre.rgb + specularEmissive, 1.0);
#else
  float centreZ = texelFetch(uDepthTexture, pixel, 0).r;
  float radius = centre.a;
  int row = int(texelFetch(uGBuffer2, pixel, 0).x + 0.5);
  ivec2 tableSize = textureSize(uMaterialLookupTable, 0);
  if (radius <= 0.0 || isBackgroundDepth(centreZ) || row < 0 || row >= tableSize.y) {
    outColor = vec4(centre.rgb + specularEmissive, 1.0);
    return;
  }
  ivec4 colorWords = texelFetch(uMaterialLookupTable, ivec2(2, row), 0);
  vec3 tint = clamp(vec3(intBitsToFloat(colorWords.r), intBitsToFloat(colorWords.g), intBitsToFloat(colorWords.b)),
                    vec3(0.05), vec3(1.0));
  ivec4 scatterWords = texelFetch(uMaterialLookupTable, ivec2(3, row), 0);
  float depthFalloff = max(intBitsToFloat(scatterWords.g), 0.0);
  float distribution = clamp(intBitsToFloat(scatterWords.b), 0.25, 4.0);
  int taps = clamp(scatterWords.a, 2, MAX_TAPS);
  int pairs = taps / 2;

  float centreDistance = viewDistance(centreZ);
#ifdef ORTHOGRAPHIC_PROJECTION
  vec2 radiusUv = vec2(radius) / max(uCameraWidthHeight, vec2(1e-6));
#else
  vec2 radiusUv = vec2(radius) / max(2.0 * centreDistance * tan(0.5 * uFov), vec2(1e-6));
#endif
  float radiusPixels = max(radiusUv.x * size.x, radiusUv.y * size.y);
  if (radiusPixels > MAX_RADIUS_PIXELS) {
    radiusUv *= MAX_RADIUS_PIXELS / radiusPixels;
  }
  if (radiusPixels < 0.5) {
    outColor = vec4(centre.rgb + specularEmissive, 1.0);
    return;
  }

  vec2 centreUv = (vec2(pixel) + 0.5) / size;
  vec3 sum = vec3(0.0);
  vec3 weights = vec3(0.0);
  for (int i = 0; i < pairs; ++i) {
    float u = (float(i) + 0.5) / float(pairs);
    // r^2 = u^p: the tap's share of the disc's area is the derivative p u^(p-1).
    float r = pow(u, 0.5 * distribution);
    float area = distribution * pow(u, distribution - 1.0);
    vec3 w = area * profile(3.0 * r, tint);
    float angle = float(i) * GOLDEN_ANGLE;
    vec2 offset = r * vec2(cos(angle), sin(angle)) * radiusUv;
    for (int side = 0; side < 2; ++side) {
      vec2 uv = centreUv + (side == 0 ? offset : -offset);
      ivec2 tapPixel = clamp(ivec2(floor(uv * size)), ivec2(0), ivec2(size) - 1);
      // Light, depth and material from one texel: a filtered read would mix in light from across
      // an edge that the depth and material tests reject.
      vec4 tap = texelFetch(uDiffuseLight, tapPixel, 0);
      float tapZ = texelFetch(uDepthTexture, tapPixel, 0).r;
      vec3 light = centre.rgb;
      if (tap.a > 0.0 && !isBackgroundDepth(tapZ)) {
        float away = saturate(depthFalloff * abs(viewDistance(tapZ) - centreDistance) / radius);
        light = mix(tap.rgb, centre.rgb, away);
      }
      sum += w * light;
      weights += w;
    }
  }
  vec3 scattered = sum / max(weights, vec3(1e-12));
  outColor = vec4(scattered + specularEmissive, 1.0);
#endif
}
