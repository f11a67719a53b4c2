// Geometry export "Instance Color": each instance's colour from the mesh's instance data (the
// object's uModelColor when it is not instanced), opaque.
#include "data/Include/polygon.glsl"

in VertexData { KALVO_VERTEX_DATA_MEMBERS } fsIn;
layout(location = 0) out vec4 outColor;

void main() { outColor = vec4(fsIn.color.rgb, 1.0); }
