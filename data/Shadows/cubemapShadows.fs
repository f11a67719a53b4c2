// Stores the distance to the light over the far plane, the reference the "CubicShadows" lookup
// compares against (data/Include/shadows.glsl, FEATURE_USE_SHADOW_MAP_CUBIC). A fragment the
// material's mask cuts casts no shadow, as it draws nothing in the G-buffer. The stored value is
// the distance, not the rasterised depth: the lookup reads one map along any direction and
// compares distances, which the six faces' perspective depths would not give.
#include "data/Include/common.glsl"
#include "data/PolygonObject/materialMask.glsl"

in vec3 gWorldPosition;
in vec3 gWorldNormal;
in vec2 gTexCoord;

uniform vec3 uLightPosition;
uniform float uFarPlane;

void main() {
  vec3 normal = dot(gWorldNormal, gWorldNormal) > 0.0 ? normalize(gWorldNormal) : vec3(0.0, 0.0, 1.0);
  vec2 uv = seamlessRepeat(materialTexcoord(gWorldPosition, gl_FrontFacing ? normal : -normal, gTexCoord));
  if (isCutByMask(uv)) {
    discard;
  }
  gl_FragDepth = clamp(length(gWorldPosition - uLightPosition) / max(uFarPlane, 1e-4), 0.0, 1.0);
}
