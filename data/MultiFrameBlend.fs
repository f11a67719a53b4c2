// One super-sample's share of the frame: the image times its weight, added by the blend state
// (ONE, ONE) into the accumulation target. Colour is premultiplied, so the weighted sum of the
// samples is the average of coverage and colour alike. The composite the frame hands over already
// carries the coverage of solid objects (opaque over background) and of the resolved transparent
// layers in its alpha, so the solid and transparent alpha inputs the renderer binds on units 1 and
// 2 are not read again here: an unbound one reads as alpha 1 and would mark every pixel covered.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uInputRGB;
layout(binding = 1) uniform sampler2D uInputSolidAlpha;
layout(binding = 2) uniform sampler2D uInputTranspAlpha;
uniform float uWeight;

void main() { outColor = uWeight * texture(uInputRGB, vTexCoord); }
