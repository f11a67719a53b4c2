// Geometry export "Instance Color": each instance's colour from the mesh's instance data (the
// object's uModelColor when it is not instanced), opaque, with the fragments the material's mask
// cuts dropped as the G-buffer pass drops them, so the export's silhouettes match the beauty image.
#include "data/Include/polygon.glsl"
#include "data/PolygonObject/materialMask.glsl"

in VertexData { KALVO_VERTEX_DATA_MEMBERS } fsIn;
layout(location = 0) out vec4 outColor;

void main() {
  vec3 normal = normalize(gl_FrontFacing ? fsIn.worldNormal : -fsIn.worldNormal);
  vec2 uv = seamlessRepeat(materialTexcoord(fsIn.worldPosition, normal, fsIn.texCoord));
  if (isCutByMask(uv)) {
    discard;
  }
  outColor = vec4(fsIn.color.rgb, 1.0);
}
