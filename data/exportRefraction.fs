// The "Refraction" export: the transparent surfaces over the background exactly as the
// transparency pass resolves them (data/Include/transparency.glsl), opaque.
#include "data/Include/transparency.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

void main() {
  vec4 background = textureLod(backgroundTexture, vTexCoord, 0.0);
  outColor = vec4(resolveTransparency(ivec2(gl_FragCoord.xy), vTexCoord, background).rgb, 1.0);
}
