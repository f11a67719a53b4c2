// Tessellation evaluation of polygon objects: interpolates the patch, displaces along the
// interpolated normal and projects.
#include "data/PolygonObject/vertexData.glsl"
#include "data/PolygonObject/displacement.glsl"

layout(triangles, equal_spacing, ccw) in;

uniform mat4 uViewMatrix;
uniform mat4 uRenderProjectionMatrix;

in VertexData {
  VertexValues values;
} teIn[];

out VertexData {
  VertexValues values;
} teOut;

#define INTERPOLATE(member) \
  (gl_TessCoord.x * teIn[0].values.member + gl_TessCoord.y * teIn[1].values.member + gl_TessCoord.z * teIn[2].values.member)

void main() {
  VertexValues v;
  v.worldPosition = INTERPOLATE(worldPosition);
  v.previousWorldPosition = INTERPOLATE(previousWorldPosition);
  v.normal = normalize(INTERPOLATE(normal));
  v.tangent = vec4(INTERPOLATE(tangent.xyz), teIn[0].values.tangent.w);
  v.texcoord = INTERPOLATE(texcoord);
  v.color = INTERPOLATE(color);
  float height = displacementHeight(v.texcoord);
  v.worldPosition += v.normal * height;
  v.previousWorldPosition += v.normal * height;
  teOut.values = v;
#if defined(OPTION_SKIP_VIEW_PROJ)
  gl_Position = vec4(v.worldPosition, 1.0);
#else
  gl_Position = uRenderProjectionMatrix * uViewMatrix * vec4(v.worldPosition, 1.0);
#endif
}
