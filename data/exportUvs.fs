// The "Material Uvs" export: the texture coordinates the G-buffer keeps in the z and w channels of
// its "LUT" attachment, as red and green.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uLutTexture;

void main() {
  vec4 lut = texelFetch(uLutTexture, ivec2(gl_FragCoord.xy), 0);
  outColor = vec4(lut.zw, 0.0, 1.0);
}
