// Debug shapes drawn into the G-buffer: the colour goes to albedo and, so that the shapes show
// unlit and at full strength, to emission; the normal faces the viewer and nothing moves.
in vec2 vTexCoord;

layout(location = 0) out vec4 gAlbedo;
layout(location = 1) out vec4 gNormal;
layout(location = 5) out vec4 gEmissive;
layout(location = 6) out vec4 gVelocity;

uniform vec4 uColor;

void main() {
  gAlbedo = vec4(uColor.rgb, 1.0);
  gNormal = vec4(0.0, 0.0, 1.0, 0.0);
  gEmissive = vec4(uColor.rgb, 1.0);
  gVelocity = vec4(0.0);
}
