// Omnidirectional shadows into a cube map in one pass: world positions, normals and texture
// coordinates here (the normals and coordinates for the material's mask), the six faces in the
// geometry stage.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec3 aNormal;
layout(location = 4) in mat4 aInstanceMatrix;

uniform mat4 uModelMatrix;

out vec3 vWorldPosition;
out vec3 vWorldNormal;
out vec2 vTexCoord;

void main() {
  mat4 model = aInstanceMatrix[0].w == 0.0 ? aInstanceMatrix : uModelMatrix;
  vec4 world = model * vec4(aPosition, 1.0);
  vWorldPosition = world.xyz;
  vWorldNormal = transpose(inverse(mat3(model))) * aNormal;
  vTexCoord = aTexCoord;
  gl_Position = world;
}
