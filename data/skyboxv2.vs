// The unit cube around the camera: only the view's rotation reaches it, so the environment stays
// infinitely far. The cube's position is the world direction that the fragment looks along.
layout(location = 0) in vec3 aPosition;

uniform mat4 uViewMatrix;
uniform mat4 uProjectionMatrix;

out vec3 vDirection;

void main() {
  vDirection = aPosition;
  gl_Position = uProjectionMatrix * uViewMatrix * vec4(aPosition, 1.0);
}
