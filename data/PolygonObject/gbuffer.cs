// Tessellation control of displaced polygon objects: "uDisplacementSteps" subdivisions per edge
// while a displacement is active ("uDisplacementType" not 0), else the triangle as it is.
#include "data/Include/polygon.glsl"

layout(vertices = 3) out;

in VertexData { KALVO_VERTEX_DATA_MEMBERS } tcsIn[];
out VertexData { KALVO_VERTEX_DATA_MEMBERS } tcsOut[];

uniform int uDisplacementType;
uniform int uDisplacementSteps;

void main() {
  KALVO_COPY_VERTEX_DATA(tcsOut[gl_InvocationID], tcsIn[gl_InvocationID])
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  if (gl_InvocationID == 0) {
    float level = uDisplacementType != 0 ? clamp(float(uDisplacementSteps), 1.0, 64.0) : 1.0;
    gl_TessLevelOuter[0] = level;
    gl_TessLevelOuter[1] = level;
    gl_TessLevelOuter[2] = level;
    gl_TessLevelInner[0] = level;
  }
}
