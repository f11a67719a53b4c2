// The full-screen quad with the background image's coordinates: the image spans the render frame
// (the render projection), which may differ from the frame drawn (the projection, e.g. with
// overscan). A quad corner on the near plane of the projection is carried to the render projection;
// both share the near plane, so the map is affine and exact per vertex.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;

uniform mat4 uProjectionMatrix;
uniform mat4 uRenderProjectionMatrix;

out vec2 vTexCoord;
out vec2 vImageCoord;

void main() {
  vTexCoord = aTexCoord;
  vec4 view = inverse(uProjectionMatrix) * vec4(aPosition.xy, -1.0, 1.0);
  vec4 render = uRenderProjectionMatrix * vec4(view.xyz / view.w, 1.0);
  vImageCoord = render.xy / render.w * 0.5 + 0.5;
  gl_Position = vec4(aPosition, 1.0);
}
