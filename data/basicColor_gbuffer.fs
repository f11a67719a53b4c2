// Debug shapes drawn into the G-buffer: the colour goes to albedo and, so that the shapes show
// unlit and at full strength, to emission; the normal faces the viewer and nothing moves. Every
// attachment the lighting reads is written (no material row, no specular layer or coat, the
// shape's own position): an attachment a fragment shader leaves unwritten holds undefined values,
// which the light passes turned into NaN.
in vec2 vTexCoord;
in vec3 vWorldPosition;

layout(location = 0) out vec4 gAlbedo;
layout(location = 1) out vec4 gNormal;
layout(location = 2) out vec4 gLookup;
layout(location = 3) out vec4 gSpecular;
layout(location = 4) out vec3 gPosition;
layout(location = 5) out vec4 gEmissive;
layout(location = 6) out vec4 gVelocity;
layout(location = 7) out vec4 gClearCoat;

uniform vec4 uColor;

void main() {
  gAlbedo = vec4(uColor.rgb, 1.0);
  gNormal = vec4(0.0, 0.0, 1.0, 0.0);
  gLookup = vec4(0.0);
  gSpecular = vec4(0.0);
  gPosition = vWorldPosition;
  gEmissive = vec4(uColor.rgb, 1.0);
  gVelocity = vec4(0.0);
  gClearCoat = vec4(0.0);
}
