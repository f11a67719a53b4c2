// One halving of the motion-blur tile search: keeps the longest blur vector of each 2 x 2 block of
// the input. The first level reads the packed 8-bit velocity ("uApplyMaxBlurRadius" 1) and turns
// it into pixels limited to the blur radius; later levels read pixels already.
#include "data/Include/motionblur.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outTile;

layout(binding = 0) uniform sampler2D uTileTexture;

uniform vec2 uTileTexelSize;  // 1 / input size
uniform float uMaxBlurRadius;
uniform int uApplyMaxBlurRadius;

vec2 fetchVelocity(vec2 offset) {
  vec4 stored = texture(uTileTexture, vTexCoord + offset * uTileTexelSize);
  if (uApplyMaxBlurRadius == 0) {
    return stored.xy;
  }
  vec2 velocity = decodeMotionVelocity(stored.xy, uMaxBlurRadius);
  float len = length(velocity);
  return len > uMaxBlurRadius ? velocity * (uMaxBlurRadius / len) : velocity;
}

void main() {
  vec2 longest = fetchVelocity(vec2(-0.5, -0.5));
  longest = longerVelocity(longest, fetchVelocity(vec2(0.5, -0.5)));
  longest = longerVelocity(longest, fetchVelocity(vec2(-0.5, 0.5)));
  longest = longerVelocity(longest, fetchVelocity(vec2(0.5, 0.5)));
  outTile = vec4(longest, 0.0, 0.0);
}
