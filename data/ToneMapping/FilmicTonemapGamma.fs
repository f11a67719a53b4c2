// Filmic tone mapping with Hable's curve (Uncharted 2, GDC 2010): a toe and a shoulder from the
// rational function f below, with the exposure bias 2 and linear white 11.2 of the original, so
// out = f(2n) / f(11.2).
const float kShoulderStrength = 0.15;
const float kLinearStrength = 0.50;
const float kLinearAngle = 0.10;
const float kToeStrength = 0.20;
const float kToeNumerator = 0.02;
const float kToeDenominator = 0.30;
const float kLinearWhite = 11.2;

float hable(float x) {
  const float A = kShoulderStrength;
  const float B = kLinearStrength;
  const float C = kLinearAngle;
  const float D = kToeStrength;
  const float E = kToeNumerator;
  const float F = kToeDenominator;
  return (x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F) - E / F;
}

float tonemapOperator(float n) { return hable(2.0 * n) / hable(kLinearWhite); }

#include "data/Include/tonemapping.glsl"

void main() {
  vec4 texel = texture(uColorBuffer, vTexCoord);
  vec3 c = exposedColor(texel.rgb);
  if (uTonemappingEnabled != 0) {
    c = applyTonemapping(c);
  }
  outColor = vec4(encodeDisplayGamma(c), texel.a);
}
