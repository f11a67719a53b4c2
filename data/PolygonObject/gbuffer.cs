// Tessellation control of polygon objects: one level for the whole patch from the displacement
// step count, 1 (no subdivision) without displacement.
#include "data/PolygonObject/vertexData.glsl"

layout(vertices = 3) out;

uniform int uDisplacementType;
uniform int uDisplacementSteps;

in VertexData {
  VertexValues values;
} tcIn[];

out VertexData {
  VertexValues values;
} tcOut[];

void main() {
  tcOut[gl_InvocationID].values = tcIn[gl_InvocationID].values;
  if (gl_InvocationID == 0) {
    float level = uDisplacementType != 0 ? float(clamp(uDisplacementSteps, 1, 64)) : 1.0;
    gl_TessLevelOuter[0] = level;
    gl_TessLevelOuter[1] = level;
    gl_TessLevelOuter[2] = level;
    gl_TessLevelInner[0] = level;
  }
}
