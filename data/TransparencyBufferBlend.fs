// Lays a resolved transparency layer (premultiplied colour, alpha its coverage) over the opaque
// image: out = layer + (1 - layer alpha) * opaque.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uOpaqueBuffer;
layout(binding = 1) uniform sampler2D uTransparentBuffer;

void main() {
  vec4 opaque = texture(uOpaqueBuffer, vTexCoord);
  vec4 layer = texture(uTransparentBuffer, vTexCoord);
  outColor = layer + (1.0 - clamp(layer.a, 0.0, 1.0)) * opaque;
}
