// Reinhard's global operator n / (1 + n) (Reinhard, Stark, Shirley, Ferwerda 2002): the white
// point maps to 0.5, four times it to 0.8.
float tonemapOperator(float n) { return n / (1.0 + n); }

#include "data/Include/tonemapping.glsl"

void main() {
  vec4 texel = texture(uColorBuffer, vTexCoord);
  vec3 c = exposedColor(texel.rgb);
  if (uTonemappingEnabled != 0) {
    c = applyTonemapping(c);
  }
  outColor = vec4(encodeDisplayGamma(c), texel.a);
}
