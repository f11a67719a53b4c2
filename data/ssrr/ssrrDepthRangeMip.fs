// One coarser level of the reflection march's depth-range chain: each texel keeps the nearest
// surface depth (minimum of r) and the farthest depth a ray still meets a surface at (maximum of
// g) of the texels of the previous level it covers. The pass sets the texture's base level to the
// previous level, so level 0 of the sampler is that level. Where the previous level has an odd
// width (height), the last texel of a row (column) also takes the leftover column (row), so no
// texel of the finer level is lost at any size.
in vec2 vTexCoord;
layout(location = 0) out vec2 outRange;

layout(binding = 0) uniform sampler2D uDepthRangeTexture;

void main() {
  ivec2 previousSize = textureSize(uDepthRangeTexture, 0);
  ivec2 size = max(previousSize >> 1, ivec2(1));
  ivec2 texel = ivec2(gl_FragCoord.xy);
  ivec2 origin = texel * 2;
  // Columns and rows of the footprint: 2, or 3 for the last texel of an odd level, or 1 where the
  // previous level is a single texel wide.
  ivec2 extent = min(ivec2(2), previousSize - origin);
  if (texel.x == size.x - 1 && (previousSize.x & 1) == 1 && previousSize.x > 1) {
    extent.x = 3;
  }
  if (texel.y == size.y - 1 && (previousSize.y & 1) == 1 && previousSize.y > 1) {
    extent.y = 3;
  }
  vec2 range = vec2(1.0e30, -1.0e30);
  for (int y = 0; y < extent.y; ++y) {
    for (int x = 0; x < extent.x; ++x) {
      vec2 texelRange = texelFetch(uDepthRangeTexture, origin + ivec2(x, y), 0).rg;
      range = vec2(min(range.x, texelRange.x), max(range.y, texelRange.y));
    }
  }
  outRange = range;
}
