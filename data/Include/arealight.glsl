// The polygon of an area light's shape as the LTC integration takes it (data/Include/ltc.glsl):
// rectangles as their four corners, disks and spheres as the octagon of equal area (a sphere as
// the disk it subtends seen from the shaded point).
#include "data/Include/lighting.glsl"
#include "data/Include/ltc.glsl"

LtcPolygon areaLightPolygon(GpuLightData light, vec3 P) {
  LtcPolygon polygon;
  vec3 right = normalize(light.right);
  vec3 up = normalize(light.up);
  vec2 halfSize = 0.5 * light.areaSize.xy;
  if (light.areaShape == 0 || light.areaShape == 3) {
    vec3 axisX = right;
    vec3 axisY = up;
    vec2 radius = halfSize;
    if (light.areaShape == 3) {
      // A sphere subtends the cone of a disk facing the point with radius r d / sqrt(d^2 - r^2).
      vec3 toPoint = P - light.position;
      float d = length(toPoint);
      float r = min(halfSize.x, 0.999 * d);
      vec3 n = toPoint / max(d, 1e-6);
      axisX = normalize(abs(n.y) < 0.999 ? cross(vec3(0, 1, 0), n) : cross(vec3(1, 0, 0), n));
      axisY = cross(n, axisX);
      radius = vec2(r * d / sqrt(max(d * d - r * r, 1e-8)));
    }
    // The octagon of equal area stands in for the ellipse.
    radius *= sqrt(PI / (2.0 * sqrt(2.0)));
    for (int i = 0; i < 8; ++i) {
      float angle = float(i) * (PI / 4.0);
      polygon.points[i] = light.position + axisX * (cos(angle) * radius.x) + axisY * (sin(angle) * radius.y);
    }
    polygon.count = 8;
  } else {
    polygon.points[0] = light.position - right * halfSize.x - up * halfSize.y;
    polygon.points[1] = light.position + right * halfSize.x - up * halfSize.y;
    polygon.points[2] = light.position + right * halfSize.x + up * halfSize.y;
    polygon.points[3] = light.position - right * halfSize.x + up * halfSize.y;
    polygon.count = 4;
  }
  return polygon;
}
