// First pass of the screen-space subsurface scattering: the diffuse light of each pixel (direct
// plus indirect, the albedo already applied by the light passes), and in alpha the surface-
// scattering strength of the pixel's material, so the blur knows which pixels scatter and which
// must keep their light. Material row words 8 to 10 hold the subsurface colour (zero when the
// material's subsurface switch is off) and word 12 the surface-scattering strength (zero when its
// own switch is off).
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outDiffuse;

layout(binding = 0) uniform sampler2D uGBuffer2;
layout(binding = 1) uniform isampler2D uMaterialLookupTable;
layout(binding = 2) uniform sampler2D uDirectDiffuseLight;
layout(binding = 3) uniform sampler2D uIndirectDiffuseLight;

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec3 diffuse = texture(uDirectDiffuseLight, vTexCoord).rgb + texture(uIndirectDiffuseLight, vTexCoord).rgb;
  float strength = 0.0;
  ivec2 tableSize = textureSize(uMaterialLookupTable, 0);
  int row = int(texelFetch(uGBuffer2, pixel, 0).x + 0.5);
  if (tableSize.y > 0 && row >= 0 && row < tableSize.y) {
    ivec4 colorWords = texelFetch(uMaterialLookupTable, ivec2(2, row), 0);
    vec3 color = vec3(intBitsToFloat(colorWords.r), intBitsToFloat(colorWords.g), intBitsToFloat(colorWords.b));
    float surfaceStrength = intBitsToFloat(texelFetch(uMaterialLookupTable, ivec2(3, row), 0).r);
    if (max(color.r, max(color.g, color.b)) > 0.0 && surfaceStrength > 0.0) {
      strength = surfaceStrength;
    }
  }
  outDiffuse = vec4(max(diffuse, vec3(0.0)), strength);
}
