// The full-screen quad of the reflection ray march; the model matrix is the identity.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;

uniform mat4 uModelMatrix;

out vec2 vTexCoord;

void main() {
  vTexCoord = aTexCoord;
  gl_Position = uModelMatrix * vec4(aPosition, 1.0);
}
