// Back faces of the opaque objects (drawn with front faces culled): the depth attachment holds
// their depth, colour 0 their view-space distance along the view axis, for thickness estimates of
// the screen-space passes. Fragments a material mask cuts are dropped as in the G-buffer.
#include "data/Include/common.glsl"
#include "data/Include/polygon.glsl"
#include "data/PolygonObject/materialMask.glsl"

in VertexData { KALVO_VERTEX_DATA_MEMBERS } fsIn;

layout(location = 0) out vec4 outBackface;

void main() {
  vec3 worldNormal = normalize(gl_FrontFacing ? fsIn.worldNormal : -fsIn.worldNormal);
  vec2 uv = seamlessRepeat(materialTexcoord(fsIn.worldPosition, worldNormal, fsIn.texCoord));
  if (isCutByMask(uv)) {
    discard;
  }
  float viewDistance = -(uViewMatrix * vec4(fsIn.worldPosition, 1.0)).z;
  outBackface = vec4(viewDistance, 0.0, 0.0, 1.0);
}
