// Resamples an equirectangular environment into one cube face.
#include "data/Include/environment.glsl"

uniform sampler2D uEquirectangularEnvironment;
uniform float uEnvironmentAzimuthalRotationOffset;

in vec3 vLocalPosition;
layout(location = 0) out vec4 fColor;

void main() {
  vec2 uv = directionToEquirect(vLocalPosition, uEnvironmentAzimuthalRotationOffset);
  // The level from the latitude resolution: the image's rows per radian against the angle one
  // output pixel covers. The longitude derivative would blur everything near the poles, where a
  // pixel spans the whole width.
  float pixelAngle = length(fwidth(normalize(vLocalPosition)));
  float rowsPerRadian = float(textureSize(uEquirectangularEnvironment, 0).y) / PI;
  float lod = max(log2(max(pixelAngle * rowsPerRadian, 1.0e-6)), 0.0);
  // The sampler repeats in both directions; across the poles that would blend in the other pole.
  // Keep half a row of the coarser of the two levels read away from the edge.
  float halfRow = 0.5 / float(textureSize(uEquirectangularEnvironment, int(ceil(lod))).y);
  uv.y = clamp(uv.y, halfRow, 1.0 - halfRow);
  vec3 radiance = textureLod(uEquirectangularEnvironment, uv, lod).rgb;
  fColor = vec4(max(radiance, vec3(0.0)), 1.0);
}
