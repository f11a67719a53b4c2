// Emits every triangle once per cube face (gl_Layer 0 to 5: +X, -X, +Y, -Y, +Z, -Z) with that
// face's view-projection "uShadowMatrices[face]".
layout(triangles) in;
layout(triangle_strip, max_vertices = 18) out;

in vec3 vWorldPosition[];
out vec3 gWorldPosition;

uniform mat4 uShadowMatrices[6];

void main() {
  for (int face = 0; face < 6; ++face) {
    gl_Layer = face;
    for (int i = 0; i < 3; ++i) {
      gWorldPosition = vWorldPosition[i];
      gl_Position = uShadowMatrices[face] * vec4(vWorldPosition[i], 1.0);
      EmitVertex();
    }
    EndPrimitive();
  }
}
