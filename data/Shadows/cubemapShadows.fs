// Stores the distance to the light over the far plane, the reference the "CubicShadows" lookup
// compares against.
in vec3 gWorldPosition;

uniform vec3 uLightPosition;
uniform float uFarPlane;

void main() { gl_FragDepth = clamp(length(gWorldPosition - uLightPosition) / max(uFarPlane, 1e-4), 0.0, 1.0); }
