// Direct light of the lights of one draw (the "uDrawLightCount" records of the draw's uniform
// blocks, data/Include/lighting.glsl) on the G-buffer, for every light type: point and spot lights
// through the point-light variants (POINT_OR_SPOT_LIGHT_ONLY), area lights through the area-light
// ones (AREA_LIGHT_ONLY), directional lights through the directional ones
// (DIRECTIONAL_LIGHT_ONLY); see data/Include/lightsample.glsl and data/Include/shadows.glsl for
// what each leaves out. The lights of one draw share the variant and the shadow map array. Units,
// attenuation and the meaning of the five outputs are those of data/Include/lighting.glsl; the
// shading itself is data/Include/directlight.glsl. The surface is read and prepared once for all
// the lights of the draw; their light is summed, their shadow terms multiplied.

#define KALVO_DRAW_LIGHT_RECORDS 1
#include "data/Include/directlight.glsl"

in vec2 vTexCoord;

layout(location = 0) out vec4 outDiffuse;
layout(location = 1) out vec4 outSpecular;
layout(location = 2) out vec4 outShadow;
layout(location = 3) out vec4 outVolumetric;
layout(location = 4) out vec4 outDebug;

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  SurfaceSample surface = readSurface(pixel);
  if (isBackgroundDepth(surface.windowDepth)) {
    discard;
  }
  ShadedSurface viewed = shadedSurfaceOf(surface);
  SurfaceTranslucency translucent = surfaceTranslucency(surface, pixel);
  vec3 diffuse = vec3(0.0);
  vec3 specular = vec3(0.0);
  vec3 transmission = vec3(1.0);
  // The debug values are the last light's that reaches the pixel, as one draw per light leaves them.
  vec3 debug = vec3(0.0);
  bool isLit = false;
  int count = min(uDrawLightCount, KALVO_MAX_DRAW_LIGHTS);
  for (int k = 0; k < count; ++k) {
#if !defined(DIRECTIONAL_LIGHT_ONLY)
    // Beyond a local light's reach its attenuation is exactly 0: skip the shading and shadow taps.
    if (isBeyondReach(LIGHT_RECORD(k), surface.position)) {
      continue;
    }
#endif
    DirectLight light = shadeLight(surface, viewed, translucent, k, pixel);
    diffuse += light.diffuse;
    specular += light.specular;
    transmission *= light.transmission;
    debug = vec3(light.visibility, light.NoL, light.attenuation);
    isLit = true;
  }
  if (!isLit) {
    discard;
  }
  outDiffuse = vec4(diffuse, 1.0);
  outSpecular = vec4(specular, 1.0);
  outShadow = vec4(transmission, 1.0);
  outVolumetric = vec4(0.0);
  outDebug = vec4(debug, 1.0);
}
