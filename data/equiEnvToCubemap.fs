// Resamples an equirectangular environment into one cube face.
#include "data/envMapping.glsl"

uniform sampler2D uEquirectangularEnvironment;
uniform float uEnvironmentAzimuthalRotationOffset;

in vec3 vLocalPosition;
layout(location = 0) out vec4 fColor;

void main() {
  vec2 uv = directionToEquirect(vLocalPosition, uEnvironmentAzimuthalRotationOffset);
  // Derivatives of the unwrapped coordinate: fract() jumps by one at the seam, which would pick
  // the smallest mip level along it.
  vec2 dx = dFdx(uv);
  vec2 dy = dFdy(uv);
  dx.x -= round(dx.x);
  dy.x -= round(dy.x);
  vec3 radiance = textureGrad(uEquirectangularEnvironment, uv, dx, dy).rgb;
  fColor = vec4(max(radiance, vec3(0.0)), 1.0);
}
