// The "Shadow" export: the light pass's shadow target sums one shadow term per shadow-casting
// light; weighting by 1 / (number of such lights) gives the average, 1 = unshadowed.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uShadowBuffer;
uniform float uShadowLightContribution;

void main() {
  vec2 uv = vTexCoord;
  vec3 shadow = texture(uShadowBuffer, uv).rgb * uShadowLightContribution;
  outColor = vec4(clamp(shadow, 0.0, 1.0), 1.0);
}
