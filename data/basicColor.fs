// One flat colour over the drawn area: the debug lines and shapes and the area-light surfaces of
// the forward view ("uColor", the light's intensity times its colour for a light surface), and the
// clear value of the Hi-Z visibility chain.
//
// The targets are half floats, and a light surface's radiance has no upper bound: a value past the
// largest finite half would be stored as infinity, which the later filters (bloom, blur, tone
// mapping) turn into NaN that spreads over the image. So the colour is clamped to [0, 65504], the
// brightest radiance the target can hold, with a NaN component taken as 0 (no light; radiance
// and the debug colours are never negative), and the alpha to [0, 1], a coverage.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

uniform vec4 uColor;

const float LARGEST_HALF = 65504.0;

void main() {
  vec4 color = mix(uColor, vec4(0.0), isnan(uColor));
  outColor = vec4(clamp(color.rgb, vec3(0.0), vec3(LARGEST_HALF)), clamp(color.a, 0.0, 1.0));
}
