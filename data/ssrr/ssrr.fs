// Screen-space reflection ray march over a min/max depth chain (after Uludag, "Hi-Z Screen-Space
// Cone-Traced Reflections", GPU Pro 5, 2014, with a farthest-depth bound added to the nearest).
//
// The mirror ray of a reflecting pixel is clipped to the near and far planes and to maxRayDistance
// in view space, projected to pixel coordinates, and its depth expressed in the chain's convention
// (data/ssrr/ssrrDepth.glsl). In (pixel x, pixel y, depth) the projected ray is a straight line, so
// the march moves a parameter t along it, cell by cell of a level of the depth-range chain
// (data/ssrr/ssrrDepthRange.fs): each cell holds the nearest surface depth of its pixels and the
// farthest depth at which a ray still meets one of them (a surface's depth plus its thickness).
// Where the ray's depths across a cell lie wholly in front of the first or wholly behind the
// second, no pixel of the cell can be hit: t jumps to the cell's exit and the march climbs one
// level. Otherwise t advances to where the ray enters the cell's range and the march descends. At
// level 0 the pixel's surface is a hit when the ray reaches it within its thickness and it is not
// the reflecting surface itself; else the ray passes it. So a ray that runs in front of the scene,
// or under a surface beyond its thickness (under the floor, behind an object), crosses the screen
// in steps of coarse cells instead of pixels. The hit is refined by binaryIterations bisection
// steps between the last point known in front and the hit. The march starts a stride away from
// the origin (1 pixel plus pixelStride, shrinking with view distance up to pixelStrideZCutoff),
// dithered by jitterFactor. With uDepthRangeLevelCount 1 it walks level 0 pixel by pixel.
//
// Output ("ssrr"): xy the hit's texture coordinates, z 1 for a hit, w the view-space distance
// travelled over maxRayDistance. A pixel that traces no ray or finds no hit writes nothing and keeps
// the target's clear value (0, 0, 0, 1): z 0, no hit.
#include "data/ssrr/ssrrDepth.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outHit;

uniform float uNearPlane;
uniform float uFarPlane;
uniform vec3 uCameraPosition;
uniform mat4 uViewMatrix;
uniform mat4 uInvProjection;
uniform int uDepthRangeLevelCount;

layout(binding = 0) uniform sampler2D uGBuffer0;
layout(binding = 1) uniform sampler2D uGBuffer1;
layout(binding = 2) uniform sampler2D uGBuffer2;
layout(binding = 3) uniform sampler2D uGBuffer3;
layout(binding = 4) uniform sampler2D uGBuffer4;
layout(binding = 5) uniform sampler2D uGBuffer5;
layout(binding = 6) uniform sampler2D uGBufferDepth;
layout(binding = 7) uniform isampler2D uMaterialLookupTable;
layout(binding = 9) uniform sampler2D uDepthRangeTexture;

const int MAX_ITERATIONS = 4096;
const int MAX_BINARY_STEPS = 32;

ivec2 levelSize(int level) { return max(ivec2(uSsrrDdaSettings.renderSize) >> level, ivec2(1)); }

// The cell of a pixel position at a level; the last cell of an odd level also covers the leftover
// column and row, as the chain folds them.
ivec2 cellOf(vec2 position, int level, ivec2 size) { return clamp(ivec2(floor(position)) >> level, ivec2(0), size - 1); }

ivec2 cellOf(vec2 position, int level) { return cellOf(position, level, levelSize(level)); }

// (nearest surface depth, farthest depth a ray still meets a surface at) of a cell.
vec2 depthRange(ivec2 cell, int level) { return texelFetch(uDepthRangeTexture, cell, level).rg; }

// The ray's constants for leaving cells: which side of a cell it leaves by, the reciprocal of its
// pixel direction (a huge value along an axis it does not move on) and the nudge past a border.
struct CellWalk {
  vec2 origin;
  bvec2 isForward;
  vec2 inverseDirection;
  float nudge;
};

CellWalk cellWalkOf(vec3 origin, vec3 direction) {
  CellWalk walk;
  walk.origin = origin.xy;
  walk.isForward = greaterThanEqual(direction.xy, vec2(0.0));
  walk.inverseDirection = vec2(abs(direction.x) > 1e-8 ? 1.0 / direction.x : 0.0,
                               abs(direction.y) > 1e-8 ? 1.0 / direction.y : 0.0);
  float pixels = max(abs(direction.x), abs(direction.y));
  walk.nudge = 0.01 / max(pixels, 1e-6);
  return walk;
}

// The ray parameter where the ray leaves the cell of a level of the given size, nudged just past
// the boundary.
float exitOf(CellWalk walk, ivec2 cell, int level, ivec2 size) {
  vec2 lower = vec2(cell << level);
  vec2 upper = vec2((cell + 1) << level);
  upper = mix(upper, max(upper, uSsrrDdaSettings.renderSize), equal(cell, size - 1));
  vec2 bound = mix(lower, upper, walk.isForward);
  vec2 t = (bound - walk.origin) * walk.inverseDirection;
  t = mix(vec2(1e30), t, notEqual(walk.inverseDirection, vec2(0.0)));
  return min(t.x, t.y) + walk.nudge;
}

// Whether the surface of a pixel lies on the reflecting pixel's own tangent plane: the mirror ray
// leaves that plane towards its normal, so a surface still on it is the origin's own surface (a
// cube's side, a sphere near the origin), which the march must pass rather than hit. The margin
// covers two pixel footprints and the depth's rounding at that distance.
bool isOnOriginPlane(ivec2 cell, vec3 origin, vec3 normal) {
  float windowZ = texelFetch(uGBufferDepth, cell, 0).r;
  vec3 surface = viewPositionFromDepth((vec2(cell) + 0.5) * uSsrrDdaSettings.invRenderSize, windowZ, uInvProjection);
  float distanceToEye = isOrthographic() ? 1.0 : length(surface);
  float footprint = isOrthographic() ? 2.0 / (uProjection[1][1] * uSsrrDdaSettings.renderSize.y)
                                     : 2.0 * distanceToEye / (uProjection[1][1] * uSsrrDdaSettings.renderSize.y);
  return dot(surface - origin, normal) < 2.0 * footprint + 1e-4 * distanceToEye;
}

// Interleaved gradient noise (Jimenez, "Next Generation Post Processing in Call of Duty", 2014).
float dither(vec2 pixel) { return fract(52.9829189 * fract(dot(pixel, vec2(0.06711056, 0.00583715)))); }

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  float windowZ = texelFetch(uGBufferDepth, pixel, 0).r;
  if (isBackgroundDepth(windowZ) || uDepthRangeLevelCount <= 0) {
    discard;
  }
  ivec2 tableSize = textureSize(uMaterialLookupTable, 0);
  int row = int(texelFetch(uGBuffer2, pixel, 0).x + 0.5);
  if (tableSize.y <= 0 || row < 0 || row >= tableSize.y ||
      (texelFetch(uMaterialLookupTable, ivec2(1, row), 0).r & 1) == 0) {
    discard;
  }

  vec2 uv = (vec2(pixel) + 0.5) * uSsrrDdaSettings.invRenderSize;
  vec3 origin = viewPositionFromDepth(uv, windowZ, uInvProjection);
  vec3 normal = normalize(mat3(uViewMatrix) * decodeGBufferNormal(texelFetch(uGBuffer1, pixel, 0)));
  vec3 view = isOrthographic() ? vec3(0.0, 0.0, -1.0) : normalize(origin);
  vec3 ray = reflect(view, normal);
  if (dot(ray, normal) <= 0.0) {
    discard;
  }

  float n = uSsrrDdaSettings.projectionParams.x;
  float rayLength = uSsrrDdaSettings.maxRayDistance;
  // Only the depth range holds surfaces: stop the ray at the near and the far plane.
  float f = uSsrrDdaSettings.projectionParams.y;
  if (origin.z + ray.z * rayLength > -n) {
    rayLength = (-n - origin.z) / ray.z * 0.999;
  }
  if (origin.z + ray.z * rayLength < -f) {
    rayLength = (-f - origin.z) / ray.z * 0.999;
  }
  if (rayLength <= 0.0) {
    discard;
  }
  vec3 start = project(origin);
  vec3 end = project(origin + ray * rayLength);
  vec3 direction = end - start;

  // Keep t inside the screen rectangle.
  float tEnd = 1.0;
  vec2 size = uSsrrDdaSettings.renderSize;
  if (direction.x > 0.0) tEnd = min(tEnd, (size.x - start.x) / direction.x);
  if (direction.x < 0.0) tEnd = min(tEnd, -start.x / direction.x);
  if (direction.y > 0.0) tEnd = min(tEnd, (size.y - start.y) / direction.y);
  if (direction.y < 0.0) tEnd = min(tEnd, -start.y / direction.y);
  float pixels = max(abs(direction.x), abs(direction.y));
  if (pixels < 1.0 || tEnd <= 0.0) {
    discard;
  }

  float originDistance = -origin.z;
  float strideScale = 1.0 - min(1.0, originDistance / max(uSsrrDdaSettings.pixelStrideZCutoff, 1e-6));
  float stride = 1.0 + max(uSsrrDdaSettings.pixelStride, 0.0) * strideScale;
  float offset = stride * (1.0 + uSsrrDdaSettings.jitterFactor * dither(vec2(pixel)));
  float t = offset / pixels;
  float tFront = t;

  int maxLevel = max(uDepthRangeLevelCount - 1, 0);
  int level = 0;
  int iterations = clamp(int(uSsrrDdaSettings.iterations), 1, MAX_ITERATIONS);
  bool isHit = false;
  CellWalk walk = cellWalkOf(start, direction);
  // Stop a hair short of where the ray enters a cell's range: where that happens right on a pixel
  // border, the pixel before the border may be the one whose surface the ray grazes.
  float hair = 0.01 / pixels;
  for (int i = 0; i < iterations && t <= tEnd; ++i) {
    vec3 position = start + direction * t;
    ivec2 cells = levelSize(level);
    ivec2 cell = cellOf(position.xy, level, cells);
    vec2 range = depthRange(cell, level);
    float tExit = exitOf(walk, cell, level, cells);
    float exitDepth = start.z + direction.z * min(tExit, tEnd);
    if (max(position.z, exitDepth) < range.x || min(position.z, exitDepth) > range.y) {
      // In front of every surface of the cell, or behind every one beyond its thickness: skip the
      // cell and look coarser.
      t = tExit;
      tFront = t;
      level = min(level + 1, maxLevel);
      continue;
    }
    // Where the ray enters the cell's range: at its nearest depth when it comes from in front, at
    // its farthest when it comes back from behind, here when it is inside.
    float bound = position.z < range.x ? range.x : (position.z > range.y ? range.y : position.z);
    float tEnter = bound != position.z ? (bound - start.z) / direction.z : t;
    if (level > 0) {
      t = max(t, tEnter - hair);
      tFront = t;
      --level;
      continue;
    }
    if (position.z <= range.y && !isOnOriginPlane(cell, origin, normal)) {
      // Reached the pixel's surface within its thickness.
      t = tEnter;
      isHit = true;
      break;
    }
    // Behind the surface beyond its thickness, or on the reflecting surface itself: pass it.
    t = tExit;
    tFront = t;
    level = min(level + 1, maxLevel);
  }
  if (!isHit) {
    discard;
  }

  float low = min(tFront, t);
  float high = t;
  int binarySteps = clamp(int(uSsrrDdaSettings.binaryIterations), 0, MAX_BINARY_STEPS);
  // Past a hundredth of a pixel further halving moves the hit by less than its stored precision.
  float settled = 0.01 / pixels;
  for (int i = 0; i < binarySteps && high - low > settled; ++i) {
    float middle = 0.5 * (low + high);
    vec3 position = start + direction * middle;
    if (position.z >= depthRange(cellOf(position.xy, 0), 0).x) {
      high = middle;
    } else {
      low = middle;
    }
  }
  vec3 hit = start + direction * high;
  vec2 hitUv = clamp(hit.xy * uSsrrDdaSettings.invRenderSize, vec2(0.0), vec2(1.0));
  float hitWindowZ = texelFetch(uGBufferDepth, cellOf(hit.xy, 0), 0).r;
  vec3 hitView = viewPositionFromDepth(hitUv, hitWindowZ, uInvProjection);
  float travel = distance(hitView, origin) / max(uSsrrDdaSettings.maxRayDistance, 1e-6);
  outHit = vec4(hitUv, 1.0, travel);
}
