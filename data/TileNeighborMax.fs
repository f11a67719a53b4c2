// The neighbourhood pass of the motion blur: the longest blur vector of the 3 x 3 tiles around each
// tile. A tile is at least as wide as the longest blur, so anything that can smear into a pixel
// starts within this neighbourhood.
#include "data/Include/motionblur.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outNeighbor;

layout(binding = 0) uniform sampler2D uTileTexture;

uniform vec2 uTexelSize;  // 1 / tile-grid size

void main() {
  vec2 longest = vec2(0.0);
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      longest = longerVelocity(longest, texture(uTileTexture, vTexCoord + vec2(x, y) * uTexelSize).xy);
    }
  }
  outNeighbor = vec4(longest, 0.0, 0.0);
}
