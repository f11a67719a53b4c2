// Display adjustments of a shown texture: brightness and contrast around mid-grey, then gamma
// (c^(1/gamma)), then inversion, clamped to [0, 1]. Brightness 0, contrast 0, gamma 1 and no
// inversion leave the colour as it is (clamped).
uniform float uBrightness;
uniform float uContrast;
uniform float uGamma;
uniform int uInvert;

vec3 adjustForDisplay(vec3 colour) {
  vec3 c = (colour - 0.5) * (1.0 + uContrast) + 0.5 + uBrightness;
  c = pow(max(c, vec3(0.0)), vec3(1.0 / max(uGamma, 1e-4)));
  if (uInvert != 0) {
    c = vec3(1.0) - c;
  }
  return clamp(c, vec3(0.0), vec3(1.0));
}
