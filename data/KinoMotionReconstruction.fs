// Motion-blur reconstruction, the fast gather in two layers: "uLoopCount" mirrored pairs of
// jittered taps along the neighbourhood's longest blur vector and, every other pair, along the
// pixel's own motion (rescaled to the same length).
//
// Foreground: a tap level with or in front of the pixel whose own blur reaches it covers the pixel
// for its share of the shutter; the covered fraction is the reaching foreground taps over all
// taps, and their mean colour is what covers it. Background: the pixel with the taps behind it
// that the pixel's own blur reaches (seen where its motion uncovers them).
// The result mixes the two by the covered fraction. No neighbourhood motion above half a pixel
// leaves the pixel as it is.
#define MOTION_BLUR_RECONSTRUCTION 1
#include "data/Include/common.glsl"
#include "data/Include/motionblur.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

// Taps count as foreground up to level with the pixel and as background from 1/20 farther.
const float kForegroundScale = 20.0;

void main() {
  MotionGather g;
  if (!beginMotionGather(vTexCoord, gl_FragCoord.xy, g)) {
    outColor = g.centre;
    return;
  }
  vec4 background = g.centre;
  float backgroundWeight = 1.0;
  vec4 foreground = vec4(0.0);
  float foregroundWeight = 0.0;
  for (int k = 0; k < 2 * g.pairs; ++k) {
    vec4 colour;
    vec3 tap;
    float distance = fetchMotionTap(g, vTexCoord, k, colour, tap);
    float inFront = saturate(1.0 + (tap.z - g.own.z) / max(tap.z, 1e-6) * kForegroundScale);
    float covers = inFront * saturate(length(tap.xy) - distance + 0.5);
    float seen = (1.0 - inFront) * saturate(g.lOwn - distance + 0.5);
    foreground += colour * covers;
    foregroundWeight += covers;
    background += colour * seen;
    backgroundWeight += seen;
  }
  float covered = foregroundWeight * 0.5 * g.dt;
  vec4 behind = background / backgroundWeight;
  outColor = foregroundWeight > 0.0 ? mix(behind, foreground / foregroundWeight, covered) : behind;
}
