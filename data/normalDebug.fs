// The colour of each line of the wireframe and normals view (data/normalDebug.gs).
in vec4 gColor;
layout(location = 0) out vec4 outColor;

void main() { outColor = gColor; }
