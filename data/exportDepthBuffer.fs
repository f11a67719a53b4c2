// The "Depth" export: the G-buffer's window depth as grey, 0 at the near plane and 1 at the far
// plane and for the background in either depth convention (PRYD_REVERSE_ZBUFFER).
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uDepthBuffer;

void main() {
  float depth = texelFetch(uDepthBuffer, ivec2(gl_FragCoord.xy), 0).r;
#if PRYD_REVERSE_ZBUFFER == 1
  depth = 1.0 - depth;
#endif
  outColor = vec4(vec3(clamp(depth, 0.0, 1.0)), 1.0);
}
