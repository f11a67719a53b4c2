// Irregular z-buffer, visibility: every sample listed under this light texel whose segment to the
// light crosses the triangle is marked occluded (an exact hard-shadow test per sample).
#include "data/Include/izb.glsl"

flat in vec3 gTriangle0;
flat in vec3 gTriangle1;
flat in vec3 gTriangle2;

layout(std430, binding = 0) readonly buffer LightGrid { int heads[]; };
layout(std430, binding = 1) buffer NodeBuffer { IzbNode nodes[]; };

uniform int uLightGridSizePx;
uniform vec3 uLightPosition;

// Moeller-Trumbore: does the segment from origin to end cross the triangle strictly between them?
bool segmentHitsTriangle(vec3 origin, vec3 end) {
  vec3 direction = end - origin;
  vec3 e1 = gTriangle1 - gTriangle0;
  vec3 e2 = gTriangle2 - gTriangle0;
  vec3 p = cross(direction, e2);
  float determinant = dot(e1, p);
  if (abs(determinant) < 1e-12) {
    return false;
  }
  float inverse = 1.0 / determinant;
  vec3 s = origin - gTriangle0;
  float u = dot(s, p) * inverse;
  if (u < 0.0 || u > 1.0) {
    return false;
  }
  vec3 q = cross(s, e1);
  float v = dot(direction, q) * inverse;
  if (v < 0.0 || u + v > 1.0) {
    return false;
  }
  float t = dot(e2, q) * inverse;
  return t > 1e-4 && t < 1.0 - 1e-4;
}

void main() {
  ivec2 cell = ivec2(gl_FragCoord.xy);
  if (cell.x >= uLightGridSizePx || cell.y >= uLightGridSizePx) {
    return;
  }
  int node = heads[cell.y * uLightGridSizePx + cell.x];
  for (int step = 0; node >= 0 && step < IZB_MAX_LIST_WALK; ++step) {
    if (segmentHitsTriangle(nodes[node].position, uLightPosition)) {
      atomicExchange(nodes[node].occluded, 1);
    }
    node = nodes[node].next;
  }
}
