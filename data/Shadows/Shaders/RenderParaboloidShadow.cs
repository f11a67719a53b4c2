// Tessellation control of the dual-paraboloid shadow map: edges are split by the angle they span
// as seen from the light, so that the curved projection of long edges stays close to the true
// paraboloid image (about one segment per 4 degrees, at most 32).
#include "data/Include/polygon.glsl"

layout(vertices = 3) out;

in VertexData { KALVO_VERTEX_DATA_MEMBERS } tcsIn[];
out VertexData { KALVO_VERTEX_DATA_MEMBERS } tcsOut[];

float edgeLevel(vec3 a, vec3 b) {
  vec3 da = normalize((uViewMatrix * vec4(a, 1.0)).xyz);
  vec3 db = normalize((uViewMatrix * vec4(b, 1.0)).xyz);
  float angle = acos(clamp(dot(da, db), -1.0, 1.0));
  return clamp(angle / radians(4.0), 1.0, 32.0);
}

void main() {
  KALVO_COPY_VERTEX_DATA(tcsOut[gl_InvocationID], tcsIn[gl_InvocationID])
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  if (gl_InvocationID == 0) {
    vec3 p0 = tcsIn[0].worldPosition;
    vec3 p1 = tcsIn[1].worldPosition;
    vec3 p2 = tcsIn[2].worldPosition;
    // Outer level i belongs to the edge opposite vertex i.
    gl_TessLevelOuter[0] = edgeLevel(p1, p2);
    gl_TessLevelOuter[1] = edgeLevel(p2, p0);
    gl_TessLevelOuter[2] = edgeLevel(p0, p1);
    gl_TessLevelInner[0] = max(gl_TessLevelOuter[0], max(gl_TessLevelOuter[1], gl_TessLevelOuter[2]));
  }
}
