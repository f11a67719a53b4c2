// Direct light of one light (the record at "uLightIndex") on the G-buffer, for every light type:
// point and spot lights through the point-light variants (POINT_OR_SPOT_LIGHT_ONLY), area lights
// through the area-light ones (AREA_LIGHT_ONLY), directional lights through the directional ones
// (DIRECTIONAL_LIGHT_ONLY); see data/Include/lightsample.glsl and data/Include/shadows.glsl for
// what each leaves out. Units, attenuation and the meaning of the five outputs are those of
// data/Include/lighting.glsl; the shading itself is data/Include/directlight.glsl.

#include "data/Include/directlight.glsl"

in vec2 vTexCoord;

layout(location = 0) out vec4 outDiffuse;
layout(location = 1) out vec4 outSpecular;
layout(location = 2) out vec4 outShadow;
layout(location = 3) out vec4 outVolumetric;
layout(location = 4) out vec4 outDebug;

uniform int uLightIndex;

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  SurfaceSample surface = readSurface(pixel);
  if (isBackgroundDepth(surface.windowDepth)) {
    discard;
  }
#if !defined(DIRECTIONAL_LIGHT_ONLY)
  // Beyond a local light's reach its attenuation is exactly 0: skip the shading and shadow taps.
  if (isBeyondReach(lights[uLightIndex], surface.position)) {
    discard;
  }
#endif
  DirectLight light = shadeLight(surface, uLightIndex, pixel);
  outDiffuse = vec4(light.diffuse, 1.0);
  outSpecular = vec4(light.specular, 1.0);
  outShadow = vec4(light.transmission, 1.0);
  outVolumetric = vec4(0.0);
  outDebug = vec4(light.visibility, light.NoL, light.attenuation, 1.0);
}
