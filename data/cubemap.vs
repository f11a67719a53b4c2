// Draws the unit cube around a capture camera at the origin: the cube's own positions are the
// directions the fragment shaders look up.
layout(location = 0) in vec3 aPosition;

uniform mat4 uProjectionMatrix;
uniform mat4 uViewMatrix;

out vec3 vLocalPosition;

void main() {
  vLocalPosition = aPosition;
  // Rotation only: the capture camera never moves away from the centre.
  gl_Position = uProjectionMatrix * mat4(mat3(uViewMatrix)) * vec4(aPosition, 1.0);
}
