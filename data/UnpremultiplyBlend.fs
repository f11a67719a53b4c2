// Turns the accumulated premultiplied image back into straight colour, for outputs that store
// colour and alpha apart. Pixels without coverage stay black and transparent.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uColorBuffer;

void main() {
  vec4 premultiplied = texture(uColorBuffer, vTexCoord);
  outColor = premultiplied.a > 1e-5 ? vec4(premultiplied.rgb / premultiplied.a, premultiplied.a) : vec4(0.0);
}
