// Debug lines and shapes in world space: position only, one flat colour from the fragment stage.
layout(location = 0) in vec3 aPosition;

uniform mat4 uModelMatrix;
uniform mat4 uViewMatrix;
uniform mat4 uProjectionMatrix;

out vec2 vTexCoord;
out vec3 vWorldPosition;

void main() {
  vTexCoord = vec2(0.0);
  vec4 world = uModelMatrix * vec4(aPosition, 1.0);
  vWorldPosition = world.xyz;
  gl_Position = uProjectionMatrix * uViewMatrix * world;
}
