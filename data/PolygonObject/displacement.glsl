// Displacement along the surface normal, shared by the vertex and tessellation stages.
// Types: 0 none, 1 height (texture value times height), 2 centred (mid grey stays in place).
uniform int uDisplacementType;
uniform sampler2D uDisplacementTexture;
uniform float uDisplacementTextureBrightness;
uniform float uDisplacementTextureContrast;
uniform float uDisplacementTextureGamma;
uniform int uDisplacementTextureInvert;
uniform float uDisplacementStrength;
uniform float uDisplacementHeight;
uniform float uDisplacementSmoothing;
uniform int uDisplacementSteps;

// The height map averaged over a ring of uDisplacementSmoothing (texture units) with up to 16
// taps, from the step count; one step reads the texel under the vertex only.
float sampleDisplacement(vec2 texcoord) {
  int taps = clamp(uDisplacementSteps, 1, 16);
  float sum = textureLod(uDisplacementTexture, texcoord, 0.0).r;
  for (int i = 1; i < taps; ++i) {
    float angle = 6.28318530718 * float(i) / float(taps - 1);
    sum += textureLod(uDisplacementTexture, texcoord + uDisplacementSmoothing * vec2(cos(angle), sin(angle)), 0.0).r;
  }
  return sum / float(taps);
}

float displacementHeight(vec2 texcoord) {
  if (uDisplacementType == 0) {
    return 0.0;
  }
  float value = sampleDisplacement(texcoord);
  if (uDisplacementTextureInvert != 0) {
    value = 1.0 - value;
  }
  value = pow(max(value, 0.0), max(uDisplacementTextureGamma, 1.0e-3));
  value = (value - 0.5) * (1.0 + uDisplacementTextureContrast) + 0.5 + uDisplacementTextureBrightness;
  if (uDisplacementType == 2) {
    value -= 0.5;
  }
  return value * uDisplacementHeight * uDisplacementStrength;
}
