// One depth peel: keeps only the fragments behind the previous layer at their pixel, so the
// depth test leaves the nearest surface that the previous layer hid. Without a previous layer
// (layer 0) every fragment passes. Only the depth is written.
#include "data/Include/common.glsl"
#include "data/Include/polygon.glsl"

in VertexData { KALVO_VERTEX_DATA_MEMBERS } fsIn;

layout(binding = 0) uniform sampler2D uPrevDepthPeel;
uniform int uHasPrevDepthPeel;

void main() {
  if (uHasPrevDepthPeel != 0) {
    float previous = texelFetch(uPrevDepthPeel, ivec2(gl_FragCoord.xy), 0).r;
#if PRYD_REVERSE_ZBUFFER == 1
    // Larger is nearer: what is not strictly farther than the previous layer was peeled already.
    if (gl_FragCoord.z >= previous) {
      discard;
    }
#else
    if (gl_FragCoord.z <= previous) {
      discard;
    }
#endif
  }
}
