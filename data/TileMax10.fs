// The tile pass of the motion blur: the longest blur vector over the "uTileMaxLoop" x
// "uTileMaxLoop" texels of the last halving level that one tile covers, starting
// "uTileMaxOffset" texels from the tile's centre.
#include "data/Include/motionblur.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outTile;

layout(binding = 0) uniform sampler2D uTileTexture;

uniform vec2 uTileTexelSize;  // 1 / input size
uniform vec2 uTileMaxOffset;  // texels
uniform int uTileMaxLoop;

void main() {
  vec2 start = vTexCoord + uTileMaxOffset * uTileTexelSize;
  vec2 longest = vec2(0.0);
  int count = max(uTileMaxLoop, 1);
  for (int y = 0; y < count; ++y) {
    for (int x = 0; x < count; ++x) {
      longest = longerVelocity(longest, texture(uTileTexture, start + vec2(x, y) * uTileTexelSize).xy);
    }
  }
  outTile = vec4(longest, 0.0, 0.0);
}
