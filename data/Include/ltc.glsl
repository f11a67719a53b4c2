// Area lights through linearly transformed cosines (Heitz, Dupuy, Hill, Neubelt 2016).
// "uLTC_Data" (unit 12) is a 64 x 64 x 2 array: layer 0 the inverse matrices of the GGX fit,
// stored (m00, m02, m20, m22) so that Minv = mat3(vec3(x, 0, y), vec3(0, 1, 0), vec3(z, 0, w)),
// layer 1 (BRDF magnitude, Fresnel part, -, -), both indexed by (roughness, sqrt(1 - NoV)). The
// polygon is clipped to the surface's horizon before the inverse matrix applies: the matrices are
// fitted to the lobe clipped so.
// The form factor of a polygon is (1 / 2 pi) * sum over edges of acos(p_i . p_j) *
// normalize(p_i x p_j).z after clipping to the cosine's hemisphere; a 2 x 2 square one unit above
// the point gives 0.55413.

#include "data/Include/common.glsl"

layout(binding = 12) uniform sampler2DArray uLTC_Data;

const float LTC_LUT_SIZE = 64.0;
const int LTC_MAX_VERTICES = 8;

vec2 ltcLookupUv(float roughness, float NoV) {
  vec2 uv = vec2(saturate(roughness), sqrt(saturate(1.0 - NoV)));
  return uv * ((LTC_LUT_SIZE - 1.0) / LTC_LUT_SIZE) + 0.5 / LTC_LUT_SIZE;
}

// theta / sin(theta) / (2 pi) * (v1 x v2): the edge's share of the form factor, with a rational
// fit (Hill and Heitz 2016) that stays accurate near 0 and pi where acos loses precision.
vec3 ltcIntegrateEdge(vec3 v1, vec3 v2) {
  float x = dot(v1, v2);
  float y = abs(x);
  float a = 0.8543985 + (0.4965155 + 0.0145206 * y) * y;
  float b = 3.4175940 + (4.1616724 + y) * y;
  float v = a / b;
  float thetaOverSin = x > 0.0 ? v : 0.5 * inversesqrt(max(1.0 - x * x, 1e-7)) - v;
  return cross(v1, v2) * thetaOverSin;
}

// A convex polygon of up to LTC_MAX_VERTICES vertices clipped twice to a plane gains at most two.
const int LTC_MAX_CLIPPED = LTC_MAX_VERTICES + 2;

// The part of a convex polygon with z >= 0 (none, or 3 or more vertices; count 0 when none).
int ltcClipToHorizon(vec3 points[LTC_MAX_CLIPPED], int count, out vec3 clipped[LTC_MAX_CLIPPED]) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    vec3 a = points[i];
    vec3 b = points[(i + 1) % count];
    bool aAbove = a.z >= 0.0;
    bool bAbove = b.z >= 0.0;
    if (aAbove) {
      clipped[n++] = a;
    }
    if (aAbove != bAbove) {
      clipped[n++] = mix(a, b, a.z / (a.z - b.z));
    }
  }
  return n < 3 ? 0 : n;
}

// Form factor of a convex polygon given in the frame of a clamped cosine around +z, clipped to the
// cosine's hemisphere z >= 0.
float ltcPolygonFormFactor(vec3 points[LTC_MAX_CLIPPED], int count) {
  vec3 clipped[LTC_MAX_CLIPPED];
  int n = ltcClipToHorizon(points, count, clipped);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < n; ++i) {
    sum += ltcIntegrateEdge(normalize(clipped[i]), normalize(clipped[(i + 1) % n]));
  }
  return abs(sum.z);
}

struct LtcPolygon {
  vec3 points[LTC_MAX_VERTICES];  // world positions, in order around the polygon
  int count;
};

// The polygon in the frame around N with V in the xz plane, clipped to the surface's horizon: the
// BRDF is 0 below it, while a transformed cosine tilted towards a grazing view reaches under it
// and would light the surface from behind.
int ltcShadingFramePolygon(vec3 N, vec3 V, vec3 P, LtcPolygon polygon, out vec3 clipped[LTC_MAX_CLIPPED]) {
  vec3 t1 = V - N * dot(V, N);
  t1 = dot(t1, t1) > 1e-8 ? normalize(t1) : (abs(N.z) < 0.999 ? normalize(cross(N, vec3(0, 0, 1)))
                                                                 : normalize(cross(N, vec3(1, 0, 0))));
  vec3 t2 = cross(N, t1);
  mat3 toFrame = transpose(mat3(t1, t2, N));
  vec3 points[LTC_MAX_CLIPPED];
  for (int i = 0; i < polygon.count; ++i) {
    points[i] = toFrame * (polygon.points[i] - P);
  }
  return ltcClipToHorizon(points, polygon.count, clipped);
}

// The form factor of the clipped polygon under the cosine transformed by minv^-1.
float ltcEvaluate(mat3 minv, vec3 clipped[LTC_MAX_CLIPPED], int count) {
  vec3 points[LTC_MAX_CLIPPED];
  for (int i = 0; i < count; ++i) {
    points[i] = minv * clipped[i];
  }
  return ltcPolygonFormFactor(points, count);
}

struct LtcResult {
  float diffuse;   // form factor of the light for a Lambertian surface
  vec3 specular;   // GGX form factor with magnitude and Fresnel (F0 * magnitude + (1 - F0) * fresnel)
};

LtcResult ltcShade(vec3 N, vec3 V, vec3 P, vec3 f0, float roughness, LtcPolygon polygon) {
  LtcResult result;
  float NoV = saturate(dot(N, V));
  vec2 uv = ltcLookupUv(roughness, NoV);
  vec4 t1 = texture(uLTC_Data, vec3(uv, 0.0));
  vec4 t2 = texture(uLTC_Data, vec3(uv, 1.0));
  mat3 minv = mat3(vec3(t1.x, 0.0, t1.y), vec3(0.0, 1.0, 0.0), vec3(t1.z, 0.0, t1.w));
  vec3 clipped[LTC_MAX_CLIPPED];
  int count = ltcShadingFramePolygon(N, V, P, polygon, clipped);
  result.diffuse = ltcPolygonFormFactor(clipped, count);
  float specular = ltcEvaluate(minv, clipped, count);
  result.specular = specular * (f0 * t2.x + (vec3(1.0) - f0) * t2.y);
  return result;
}
