// One level of the Hi-Z pyramid: each texel keeps the nearest (smallest, standard convention)
// depth of the 2 x 2 texels of the previous level it covers. The pass sets the texture's base
// level to the previous level, so level 0 of the sampler is that level. Where the previous level
// has an odd width (height), the last texel of a row (column) also takes the leftover column
// (row), so no texel of the finer level is lost at any size.
#include "data/Include/hiz.glsl"

in vec2 vTexCoord;
layout(location = 0) out float outDepth;

layout(binding = 0) uniform sampler2D uDepthTexture;
uniform int uCurrentMip;

void main() {
  ivec2 previousSize = textureSize(uDepthTexture, 0);
  ivec2 texel = ivec2(gl_FragCoord.xy);
  ivec2 origin = texel * 2;
  ivec2 extent = reductionFootprint(texel, previousSize);
  float nearest = 1.0e30;
  for (int y = 0; y < extent.y; ++y) {
    for (int x = 0; x < extent.x; ++x) {
      nearest = min(nearest, texelFetch(uDepthTexture, origin + ivec2(x, y), 0).r);
    }
  }
  outDepth = nearest;
}
