// The full-screen quad: positions already in clip space, texture coordinates with v = 0 at the
// bottom (the same orientation as window coordinates and stored images).
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;

out vec2 vTexCoord;

void main() {
  vTexCoord = aTexCoord;
  gl_Position = vec4(aPosition, 1.0);
}
