// Exponential tone mapping: 1 - exp(-n), the response of film exposed for n: linear near black,
// white approached without clipping (the white point maps to 0.632).
float tonemapOperator(float n) { return 1.0 - exp(-n); }

#include "data/Include/tonemapping.glsl"

void main() {
  vec4 texel = texture(uColorBuffer, vTexCoord);
  vec3 c = exposedColor(texel.rgb);
  if (uTonemappingEnabled != 0) {
    c = applyTonemapping(c);
  }
  outColor = vec4(encodeDisplayGamma(c), texel.a);
}
