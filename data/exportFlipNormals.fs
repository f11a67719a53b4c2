// The "Material Normals" export: the world normal of each covered pixel mapped from [-1, 1] to
// [0, 1] per axis (the G-buffer encoding follows PRYD_COMPRESSED_NORMALS); pixels without an object
// (object id 0 in "uObjectIds".y and no stored normal) stay transparent black.
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uNormals;
layout(binding = 1) uniform sampler2D uObjectIds;

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec4 stored = texelFetch(uNormals, pixel, 0);
  float objectId = texelFetch(uObjectIds, pixel, 0).y;
  bool isEmpty = objectId <= 0.0 && dot(stored.xyz, stored.xyz) == 0.0;
  if (isEmpty) {
    outColor = vec4(0.0);
    return;
  }
  outColor = vec4(decodeGBufferNormal(stored) * 0.5 + 0.5, 1.0);
}
