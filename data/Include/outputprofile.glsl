// The output colour profile ("uOutputColorProfile"): 0 the output default and 1 sRGB (the
// piecewise sRGB transfer function), 2 linear (unchanged), 3 a custom display gamma
// (c^(1 / "uGamma")). Shared by the colour correction and the forward path.
uniform int uOutputColorProfile;
uniform float uGamma;

vec3 linearToSrgb(vec3 c) {
  c = max(c, vec3(0.0));
  vec3 low = c * 12.92;
  vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
  return mix(high, low, vec3(lessThanEqual(c, vec3(0.0031308))));
}

vec3 applyOutputProfile(vec3 c) {
  if (uOutputColorProfile == 0 || uOutputColorProfile == 1) {
    return linearToSrgb(c);
  }
  if (uOutputColorProfile == 3) {
    return pow(max(c, vec3(0.0)), vec3(1.0 / max(uGamma, 1e-4)));
  }
  return c;
}
