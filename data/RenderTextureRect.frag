// Shows a rectangle texture (coordinates in texels) with the display adjustments.
#include "data/Include/display.glsl"

in vec2 vTexCoord;

layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2DRect renderedTexture;
uniform int uWidth;
uniform int uHeight;

void main() {
  vec4 colour = texture(renderedTexture, vTexCoord * vec2(uWidth, uHeight));
  outColor = vec4(adjustForDisplay(colour.rgb), colour.a);
}
