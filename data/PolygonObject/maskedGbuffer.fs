// Geometry exports "Object Id" and "Material Id": one flat colour per drawn object; depth testing
// against the other objects leaves only the visible parts.
#include "data/Include/polygon.glsl"

in VertexData { KALVO_VERTEX_DATA_MEMBERS } fsIn;
layout(location = 0) out vec4 outColor;

uniform vec3 uColor;

void main() { outColor = vec4(uColor, 1.0); }
