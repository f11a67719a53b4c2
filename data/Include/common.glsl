// Shared helpers of the renderer's shaders: constants, depth conventions and normal encoding.
//
// PRYD_REVERSE_ZBUFFER (0 or 1, set by the reverse-Z mutator): 1 means clip control zero-to-one with
// depth cleared to 0 and GL_GEQUAL; window depth then equals NDC z. 0 means the standard -1..1
// convention, window depth = NDC z * 0.5 + 0.5.
// PRYD_COMPRESSED_NORMALS (0 or 1): G-buffer normals are octahedral-encoded in .xy when 1, stored
// as plain xyz when 0.

const float PI = 3.14159265358979323846;
const float INV_PI = 0.31830988618379067154;

#ifndef PRYD_REVERSE_ZBUFFER
#define PRYD_REVERSE_ZBUFFER 0
#endif
#ifndef PRYD_COMPRESSED_NORMALS
#define PRYD_COMPRESSED_NORMALS 0
#endif

float saturate(float x) { return clamp(x, 0.0, 1.0); }
vec3 saturate(vec3 x) { return clamp(x, vec3(0.0), vec3(1.0)); }

// Window depth of an NDC depth under the current clip control.
float ndcToWindowDepth(float ndcZ) {
#if PRYD_REVERSE_ZBUFFER == 1
  return ndcZ;
#else
  return ndcZ * 0.5 + 0.5;
#endif
}

float windowToNdcDepth(float windowZ) {
#if PRYD_REVERSE_ZBUFFER == 1
  return windowZ;
#else
  return windowZ * 2.0 - 1.0;
#endif
}

// Eye distance along the view axis (scene units, positive in front) of a window depth of a camera
// with the near and far planes, in the given depth convention: perspective n f / (z (f - n) + n)
// reversed and n f / (f - z (f - n)) standard; orthographic, linear in depth, f - z (f - n)
// reversed and n + z (f - n) standard.
float linearViewDepth(float windowZ, float nearPlane, float farPlane, bool isOrthographic, bool isReversed) {
  float n = nearPlane;
  float f = farPlane;
  if (isOrthographic) {
    return isReversed ? f - windowZ * (f - n) : n + windowZ * (f - n);
  }
  return isReversed ? n * f / (windowZ * (f - n) + n) : n * f / max(f - windowZ * (f - n), 1e-12);
}

// The same in the depth buffer's convention.
float linearViewDepth(float windowZ, float nearPlane, float farPlane, bool isOrthographic) {
  return linearViewDepth(windowZ, nearPlane, farPlane, isOrthographic, PRYD_REVERSE_ZBUFFER == 1);
}

// The depth buffer's cleared value: nothing was drawn there.
bool isBackgroundDepth(float windowZ) {
#if PRYD_REVERSE_ZBUFFER == 1
  return windowZ <= 0.0;
#else
  return windowZ >= 1.0;
#endif
}

// View-space position of a pixel from its window depth, through the inverse projection.
vec3 viewPositionFromDepth(vec2 uv, float windowZ, mat4 inverseProjection) {
  vec4 clip = vec4(uv * 2.0 - 1.0, windowToNdcDepth(windowZ), 1.0);
  vec4 view = inverseProjection * clip;
  return view.xyz / view.w;
}

// A parallel projection takes no w from depth: its projection matrix, and the inverse of it, keep
// the affine last row (0, 0, 0, 1).
bool isOrthographicProjection(mat4 projectionOrItsInverse) { return projectionOrItsInverse[2][3] == 0.0; }

// The unit vector from a surface point P towards the viewer, for every lighting shader: the view
// axis (view space +z in world space) for a parallel projection, whose view rays all run along it;
// towards the eye otherwise.
vec3 viewVector(vec3 P, vec3 eye, vec3 viewAxis, bool isOrthographic) {
  vec3 toEye = eye - P;
  float length2 = dot(toEye, toEye);
  float axisLength2 = dot(viewAxis, viewAxis);
  return (isOrthographic && axisLength2 > 0.0) || length2 <= 0.0 ? viewAxis * inversesqrt(max(axisLength2, 1e-30))
                                                                  : toEye * inversesqrt(length2);
}

// The view axis of a world-to-view matrix (its third row) and of its inverse (its third column).
vec3 viewAxisOfWorldToView(mat4 worldToView) { return vec3(worldToView[0][2], worldToView[1][2], worldToView[2][2]); }
vec3 viewAxisOfViewToWorld(mat4 viewToWorld) { return viewToWorld[2].xyz; }

vec2 signNotZero(vec2 v) { return vec2(v.x >= 0.0 ? 1.0 : -1.0, v.y >= 0.0 ? 1.0 : -1.0); }

// Octahedral unit-vector encoding into [-1, 1]^2 (Cigolle et al., JCGT 2014).
vec2 encodeOctahedral(vec3 n) {
  n /= (abs(n.x) + abs(n.y) + abs(n.z));
  vec2 e = n.z >= 0.0 ? n.xy : (1.0 - abs(n.yx)) * signNotZero(n.xy);
  return e;
}

vec3 decodeOctahedral(vec2 e) {
  vec3 n = vec3(e, 1.0 - abs(e.x) - abs(e.y));
  if (n.z < 0.0) {
    n.xy = (1.0 - abs(n.yx)) * signNotZero(n.xy);
  }
  return normalize(n);
}

vec4 encodeGBufferNormal(vec3 n, float roughness) {
#if PRYD_COMPRESSED_NORMALS == 1
  return vec4(encodeOctahedral(normalize(n)), 0.0, roughness);
#else
  return vec4(normalize(n), roughness);
#endif
}

vec3 decodeGBufferNormal(vec4 stored) {
#if PRYD_COMPRESSED_NORMALS == 1
  return decodeOctahedral(stored.xy);
#else
  return normalize(stored.xyz);
#endif
}

float radicalInverseVdC(uint bits) {
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  return float(bits) * 2.3283064365386963e-10;
}

vec2 hammersley(uint i, uint count) { return vec2(float(i) / float(count), radicalInverseVdC(i)); }
