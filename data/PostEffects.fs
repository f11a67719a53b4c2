// The frame's last touches on the finished image:
//   overscan crop: the visible rectangle of an overscanned render fills the output; an output
//     position uv reads the image at (uv - "uClipOffset") / "uClipScale";
//   chromatic aberration: red and blue are read "uChromaticAberrationStrength" pixels apart along
//     the direction from the centre, growing with the distance from it (lateral aberration);
//   vignette: the image darkens by "uVignetteStrength" between "uVignetteRadius" and radius plus
//     "uVignetteSoftness", measured from the centre with the corner at distance 1.
// Alpha passes through.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uColorBuffer;
uniform int uUseVignette;
uniform float uVignetteRadius;
uniform float uVignetteSoftness;
uniform float uVignetteStrength;
uniform int uApplyOverscan;
uniform vec2 uClipScale;
uniform vec2 uClipOffset;
uniform int uUseChromaticAberration;
uniform int uChromaticAberrationStrength;

void main() {
  vec2 uv = vTexCoord;
  if (uApplyOverscan != 0) {
    uv = (vTexCoord - uClipOffset) / uClipScale;
  }
  vec4 color = texture(uColorBuffer, uv);
  if (uUseChromaticAberration != 0 && uChromaticAberrationStrength != 0) {
    vec2 fromCentre = uv - 0.5;
    vec2 shift = fromCentre * 2.0 * float(uChromaticAberrationStrength) / vec2(textureSize(uColorBuffer, 0));
    color.r = texture(uColorBuffer, uv + shift).r;
    color.b = texture(uColorBuffer, uv - shift).b;
  }
  if (uUseVignette != 0) {
    float distance = length(vTexCoord - 0.5) / length(vec2(0.5));
    float falloff = smoothstep(uVignetteRadius, uVignetteRadius + max(uVignetteSoftness, 1e-4), distance);
    color.rgb *= 1.0 - clamp(uVignetteStrength, 0.0, 1.0) * falloff;
  }
  outColor = color;
}
