// One sample of a sampled soft shadow: the visibility (0 to 1) of the light record "uLightIndex"
// from its current shadow map. Additive blending sums the samples in the shadow buffer; the
// "UseShadowBuffer" light variant divides the sum by "uNumShadowSamples".
#include "data/Include/gbuffer.glsl"
#include "data/Include/shadows.glsl"

in vec2 vTexCoord;

layout(location = 0) out vec4 outVisibility;

uniform int uLightIndex;

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  SurfaceSample surface = readSurface(pixel);
  if (isBackgroundDepth(surface.windowDepth)) {
    discard;
  }
  GpuLightData light = lights[uLightIndex];
  vec3 L = light.type == LIGHT_DIRECTIONAL ? -normalize(light.direction) : normalize(light.position - surface.position);
  float viewDepth = -(uSceneViewMatrix * vec4(surface.position, 1.0)).z;
  outVisibility =
      vec4(vec3(shadowVisibility(light, uLightIndex, surface.position, surface.normal, L, viewDepth, pixel)), 1.0);
}
