// Irregular z-buffer, debug view: the light grid stretched over the screen, each texel coloured by
// how many samples its list holds (black empty, then blue to red up to 16 and more).
#include "data/Include/izb.glsl"

in vec2 vTexCoord;

layout(location = 0) out vec4 outColor;

layout(std430, binding = 0) readonly buffer LightGrid { int heads[]; };
layout(std430, binding = 1) readonly buffer NodeBuffer { IzbNode nodes[]; };

uniform int uLightGridSizePx;

void main() {
  ivec2 cell = clamp(ivec2(vTexCoord * float(uLightGridSizePx)), ivec2(0), ivec2(uLightGridSizePx - 1));
  int node = heads[cell.y * uLightGridSizePx + cell.x];
  int count = 0;
  for (; node >= 0 && count < IZB_MAX_LIST_WALK; ++count) {
    node = nodes[node].next;
  }
  float heat = clamp(float(count) / 16.0, 0.0, 1.0);
  outColor = count == 0 ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(heat, 0.2 * (1.0 - abs(heat - 0.5) * 2.0), 1.0 - heat, 1.0);
}
