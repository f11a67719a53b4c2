// One coarser level of the reflection march's depth-range chain: each texel keeps the nearest
// surface depth (minimum of r) and the farthest depth a ray still meets a surface at (maximum of
// g) of the texels of the previous level it covers. The pass sets the texture's base level to the
// previous level, so level 0 of the sampler is that level. Where the previous level has an odd
// width (height), the last texel of a row (column) also takes the leftover column (row), so no
// texel of the finer level is lost at any size.
#include "data/Include/hiz.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec2 outRange;

layout(binding = 0) uniform sampler2D uDepthRangeTexture;

void main() {
  ivec2 previousSize = textureSize(uDepthRangeTexture, 0);
  ivec2 texel = ivec2(gl_FragCoord.xy);
  ivec2 origin = texel * 2;
  ivec2 extent = reductionFootprint(texel, previousSize);
  vec2 range = vec2(1.0e30, -1.0e30);
  for (int y = 0; y < extent.y; ++y) {
    for (int x = 0; x < extent.x; ++x) {
      vec2 texelRange = texelFetch(uDepthRangeTexture, origin + ivec2(x, y), 0).rg;
      range = vec2(min(range.x, texelRange.x), max(range.y, texelRange.y));
    }
  }
  outRange = range;
}
