// Emits every triangle once per cube face (gl_Layer 0 to 5: +X, -X, +Y, -Y, +Z, -Z) with that
// face's view-projection "uShadowMatrices[face]", skipping the faces whose frustum the triangle
// lies wholly outside of.
layout(triangles) in;
layout(triangle_strip, max_vertices = 18) out;

in vec3 vWorldPosition[];
in vec3 vWorldNormal[];
in vec2 vTexCoord[];
out vec3 gWorldPosition;
out vec3 gWorldNormal;
out vec2 gTexCoord;

uniform mat4 uShadowMatrices[6];

// Whether all three clip positions lie beyond one plane of the clip volume.
bool isOutside(vec4 a, vec4 b, vec4 c) {
  for (int axis = 0; axis < 3; ++axis) {
    if (a[axis] > a.w && b[axis] > b.w && c[axis] > c.w) {
      return true;
    }
    if (a[axis] < -a.w && b[axis] < -b.w && c[axis] < -c.w) {
      return true;
    }
  }
  return false;
}

void main() {
  for (int face = 0; face < 6; ++face) {
    vec4 clip[3];
    for (int i = 0; i < 3; ++i) {
      clip[i] = uShadowMatrices[face] * vec4(vWorldPosition[i], 1.0);
    }
    if (isOutside(clip[0], clip[1], clip[2])) {
      continue;
    }
    for (int i = 0; i < 3; ++i) {
      gl_Layer = face;
      gWorldPosition = vWorldPosition[i];
      gWorldNormal = vWorldNormal[i];
      gTexCoord = vTexCoord[i];
      gl_Position = clip[i];
      EmitVertex();
    }
    EndPrimitive();
  }
}
