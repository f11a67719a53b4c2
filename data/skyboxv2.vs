// The environment behind everything: the full-screen quad, each corner carrying the world
// direction its view ray looks along, rebuilt from the perspective projection alone (a view ray at
// view depth 1 lands on x_ndc = P00 x - P20, y_ndc = P11 y - P21), so neither the near plane nor
// the depth convention matters. Only the view's rotation reaches it: the environment is infinitely
// far. The pass draws without the depth test, at a depth inside either clip range.
layout(location = 0) in vec3 aPosition;

uniform mat4 uViewMatrix;
uniform mat4 uProjectionMatrix;

out vec3 vDirection;

void main() {
  vec2 ndc = aPosition.xy;
  vec3 viewRay = vec3((ndc.x + uProjectionMatrix[2][0]) / uProjectionMatrix[0][0],
                      (ndc.y + uProjectionMatrix[2][1]) / uProjectionMatrix[1][1], -1.0);
  vDirection = transpose(mat3(uViewMatrix)) * viewRay;
  gl_Position = vec4(ndc, 0.5, 1.0);
}
