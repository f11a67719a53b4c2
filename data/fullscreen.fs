// Copies "uColorBuffer" over the viewport. SWIZZLE_SRC picks the source channels written to the
// SWIZZLE_DEST channels of the output (the rest of the output is (0, 0, 0, 1)); without them the
// texel is copied as it is. "uModelMatrix" maps the texture coordinate (identity for a plain copy).
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uColorBuffer;
uniform mat4 uModelMatrix = mat4(1.0);

#ifndef SWIZZLE_DEST
#define SWIZZLE_DEST rgba
#endif
#ifndef SWIZZLE_SRC
#define SWIZZLE_SRC rgba
#endif

void main() {
  vec2 uv = (uModelMatrix * vec4(vTexCoord, 0.0, 1.0)).xy;
  vec4 texel = texture(uColorBuffer, uv);
  outColor = vec4(0.0, 0.0, 0.0, 1.0);
  outColor.SWIZZLE_DEST = texel.SWIZZLE_SRC;
}
