// The display's quad: clip-space positions through the model matrix, texture coordinates as given.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;

uniform mat4 uModelMatrix;

out vec2 vTexCoord;

void main() {
  vTexCoord = aTexCoord;
  gl_Position = uModelMatrix * vec4(aPosition, 1.0);
}
