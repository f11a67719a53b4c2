// Motion-blur reconstruction with the depth-aware weights of McGuire et al. ("A Reconstruction
// Filter for Plausible Motion Blur", I3D 2012): "uLoopCount" mirrored pairs of jittered taps along
// the neighbourhood's longest blur vector (every other pair along the pixel's own motion, rescaled
// to the same length). A tap Y at distance d from the pixel X weighs
//   f cone(d, |V_Y|) + b cone(d, |V_X|) + 2 cyl(d, |V_Y|) cyl(d, |V_X|)
// with f = soft(z_Y, z_X) (Y in front: its blur covers X), b = soft(z_X, z_Y) (Y behind: seen
// where X's blur uncovers it), and the last term for both moving alike. soft compares depths
// relative to the nearer one with strength "uDepthFilterStrength", so it needs no scene units.
// No neighbourhood motion above half a pixel leaves the pixel as it is.
#define MOTION_BLUR_RECONSTRUCTION 1
#include "data/Include/common.glsl"
#include "data/Include/motionblur.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

uniform float uDepthFilterStrength;

float cone(float distance, float velocity) { return saturate(1.0 - distance / velocity); }

float cylinder(float distance, float velocity) {
  return 1.0 - smoothstep(0.95 * velocity, 1.05 * velocity, distance);
}

// 1 when a (inverse depth wa) is nearer than or level with b, falling to 0 as a lies farther than
// b by 1 / uDepthFilterStrength of b's depth.
float softDepth(float wa, float wb) {
  return saturate(1.0 - uDepthFilterStrength * (wb - wa) / max(wa, 1e-6));
}

void main() {
  MotionGather g;
  if (!beginMotionGather(vTexCoord, gl_FragCoord.xy, g)) {
    outColor = g.centre;
    return;
  }
  vec4 sum = g.centre / g.lOwn;
  float weightSum = 1.0 / g.lOwn;
  for (int k = 0; k < 2 * g.pairs; ++k) {
    vec4 colour;
    vec3 tap;
    float distance = fetchMotionTap(g, vTexCoord, k, colour, tap);
    float lTap = max(length(tap.xy), 0.5);
    float front = softDepth(tap.z, g.own.z);
    float back = softDepth(g.own.z, tap.z);
    float weight = front * cone(distance, lTap) + back * cone(distance, g.lOwn) +
                   2.0 * cylinder(distance, lTap) * cylinder(distance, g.lOwn);
    sum += colour * weight;
    weightSum += weight;
  }
  outColor = sum / weightSum;
}
