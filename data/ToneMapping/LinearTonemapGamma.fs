// Linear tone mapping: the normalised value clipped to [0, 1] (white point to display white).
float tonemapOperator(float n) { return clamp(n, 0.0, 1.0); }

#include "data/Include/tonemapping.glsl"

void main() {
  vec4 texel = texture(uColorBuffer, vTexCoord);
  vec3 c = exposedColor(texel.rgb);
  if (uTonemappingEnabled != 0) {
    c = applyTonemapping(c);
  }
  outColor = vec4(encodeDisplayGamma(c), texel.a);
}
