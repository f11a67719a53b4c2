// Draws the part of an equirectangular panorama that one rendered cube face covers; the six faces
// are summed with additive blending and each pixel belongs to exactly one face.
#include "data/Include/equirect.glsl"

uniform int uCubeFace;
uniform sampler2D uCubeSlice;
uniform int uApplyClip;
uniform vec2 uClipOffset;
uniform vec2 uClipScale;

in vec2 vTexCoord;
layout(location = 0) out vec4 fragColor;

void main() {
  vec2 angles = equirectAngles(vTexCoord);
  vec3 d = equirectDirection(angles);
  if (equirectFaceOf(d) != uCubeFace || !equirectInsideClip(angles)) {
    fragColor = vec4(0.0);
    return;
  }
  vec3 p = equirectToFaceSpace(uCubeFace, d);
  // The face camera looks along -Z with a field of view of pi/2 over its visible region.
  vec2 st = clamp(p.xy / -p.z * 0.5 + 0.5, 0.0, 1.0);
  if (uApplyClip == 1) {
    st = uClipOffset + st * uClipScale;
  }
  fragColor = texture(uCubeSlice, st);
}
