// Omnidirectional shadows into a cube map in one pass: world positions here, the six faces in the
// geometry stage.
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 aInstanceMatrix;

uniform mat4 uModelMatrix;

out vec3 vWorldPosition;

void main() {
  mat4 model = aInstanceMatrix[0].w == 0.0 ? aInstanceMatrix : uModelMatrix;
  vec4 world = model * vec4(aPosition, 1.0);
  vWorldPosition = world.xyz;
  gl_Position = world;
}
