// Direction <-> equirectangular texture coordinates, shared by every shader that reads an
// environment image. Images are stored bottom row first, so v = 1 is the zenith (+y). The azimuth
// follows the spherical-harmonic projection's mirrored layout: u runs from azimuth 3 pi / 2 down.
#include "data/Include/common.glsl"

vec2 directionToEquirect(vec3 direction, float azimuthOffset) {
  vec3 d = normalize(direction);
  float theta = acos(clamp(d.y, -1.0, 1.0));
  float azimuth = atan(d.x, d.z);
  float u = (1.5 * PI + azimuthOffset - azimuth) / (2.0 * PI);
  return vec2(fract(u), 1.0 - theta / PI);
}
