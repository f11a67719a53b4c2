// Resolve of the transparent G-buffer over the opaque image (data/Include/transparency.glsl):
//   C = average * (1 - beta) + free * B(uv) + (beta - free) * B'(uv + offset, lod) + reflection
// with beta the background's share (modulation), free the share seen past every surface
// ("transmissiveTexture"), average the weighted mean of the hidden surfaces' radiance, and B' the
// mip-mapped background blurred by the diffusion (its standard deviation in pixels is
// sqrt(D^2) * "uPixelPerDeviation", read at that level) and displaced by the mean refraction
// offset. Where the bent ray leaves the image the environment along it stands in. Pixels no
// transparent surface touched pass the background unchanged.
#include "data/Include/transparency.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

void main() {
  vec4 background = textureLod(backgroundTexture, vTexCoord, 0.0);
  vec4 resolved = resolveTransparency(ivec2(gl_FragCoord.xy), vTexCoord, background);
  outColor = vec4(resolved.rgb, 1.0 - (1.0 - background.a) * resolved.a);
}
