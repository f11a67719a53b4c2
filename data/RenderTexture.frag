// Shows a texture texel for texel (nearest) with the display adjustments.
#include "data/Include/display.glsl"

in vec2 vTexCoord;

layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D renderedTexture;
uniform int uWidth;
uniform int uHeight;

void main() {
  ivec2 size = ivec2(max(uWidth, 1), max(uHeight, 1));
  ivec2 texel = clamp(ivec2(vTexCoord * vec2(size)), ivec2(0), size - 1);
  vec4 colour = texelFetch(renderedTexture, texel, 0);
  outColor = vec4(adjustForDisplay(colour.rgb), colour.a);
}
