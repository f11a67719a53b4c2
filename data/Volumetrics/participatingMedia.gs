// Sends the full-screen quad to the slice "uDepth" of the layered 3D media target.
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

uniform int uDepth;

void main() {
  for (int i = 0; i < 3; ++i) {
    gl_Layer = uDepth;
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
  EndPrimitive();
}
