// Irregular z-buffer, resolve: the pixel's own node says whether a caster covered it; pixels
// without a node (background, outside the light's view) count as lit.
#include "data/Include/izb.glsl"

in vec2 vTexCoord;

layout(location = 0) out vec4 outVisibility;

layout(std430, binding = 0) readonly buffer NodeBuffer { IzbNode nodes[]; };

uniform uvec2 uWindowSize;

void main() {
  uvec2 pixel = uvec2(gl_FragCoord.xy);
  if (pixel.x >= uWindowSize.x || pixel.y >= uWindowSize.y) {
    discard;
  }
  int index = int(pixel.y * uWindowSize.x + pixel.x);
  bool isOccluded = nodes[index].pixel == index && nodes[index].occluded == 1;
  outVisibility = vec4(vec3(isOccluded ? 0.0 : 1.0), 1.0);
}
