// Geometry exports "Object Id" and "Material Id", and the depth pre-pass of the transparency pass:
// one flat colour per drawn object, with the fragments its material's mask cuts dropped exactly as
// the G-buffer pass drops them (before parallax, which moves the lookup by under a texel's height
// step), so cut-out leaves neither show in an id mask nor hide what lies behind them. Depth
// testing against the other objects leaves only the visible parts.
#include "data/Include/polygon.glsl"
#include "data/PolygonObject/materialMask.glsl"

in VertexData { KALVO_VERTEX_DATA_MEMBERS } fsIn;
layout(location = 0) out vec4 outColor;

uniform vec3 uColor;

void main() {
  vec3 normal = normalize(gl_FrontFacing ? fsIn.worldNormal : -fsIn.worldNormal);
  vec2 uv = seamlessRepeat(materialTexcoord(fsIn.worldPosition, normal, fsIn.texCoord));
  if (isCutByMask(uv)) {
    discard;
  }
  outColor = vec4(uColor, 1.0);
}
