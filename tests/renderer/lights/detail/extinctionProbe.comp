// Test probe: the transmittance data/Include/extinction.glsl gives light "uLightIndex" at each
// point of the probe buffer (xyz in, w out), through the current pass of the extinction helper.
#include "data/Include/lighting.glsl"
#include "data/Include/extinction.glsl"

layout(local_size_x = 1) in;
layout(std430, binding = 5) buffer Probe { vec4 points[]; };

uniform int uLightIndex;
uniform uint uCount;

void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= uCount) {
    return;
  }
  points[i].w = extinctionTransmittance(lights[uLightIndex], uLightIndex, points[i].xyz);
}
