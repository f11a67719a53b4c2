// Screen-space reflection ray march over the Hi-Z pyramid (after Uludag, "Hi-Z Screen-Space
// Cone-Traced Reflections", GPU Pro 5, 2014).
//
// The mirror ray of a reflecting pixel is clipped to the near plane and to maxRayDistance in view
// space, projected to pixel coordinates, and its depth expressed in the pyramid's convention (the
// standard window depth, nearest per cell). In (pixel x, pixel y, window depth) the projected ray
// is a straight line, so the march moves a parameter t along it: in a cell whose nearest depth the
// ray does not reach before leaving it, t jumps to the cell's exit and the march climbs one level;
// where the ray reaches that depth, t advances to it and the march descends. At level 0 the
// pixel's surface is a hit when the ray lies behind it by less than the surface's thickness
// (pixelZSize, or the distance to the back face where the back-face depth is known), else the ray
// passes behind it. The hit is refined by binaryIterations bisection steps between the last
// point known in front and the hit. The march starts a stride away from the origin (1 pixel plus
// pixelStride, shrinking with view distance up to pixelStrideZCutoff), dithered by jitterFactor.
// Without a pyramid (uHiZLevelCount 0) it walks the G-buffer depth pixel by pixel.
//
// Output ("ssrr"): xy the hit's texture coordinates, z 1 for a hit, w the view-space distance
// travelled over maxRayDistance. A pixel that traces no ray or finds no hit writes nothing and keeps
// the target's clear value (0, 0, 0, 1): z 0, no hit.
#include "data/Include/hiz.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outHit;

struct SsrrDdaSettings {
  float maxRayDistance;
  float pixelStrideZCutoff;
  float pixelZSize;
  float iterations;
  float pixelStride;
  float binaryIterations;
  float jitterFactor;
  vec2 projectionParams;
  vec2 renderSize;
  vec2 invRenderSize;
};
uniform SsrrDdaSettings uSsrrDdaSettings;

uniform float uNearPlane;
uniform float uFarPlane;
uniform vec3 uCameraPosition;
uniform mat4 uViewMatrix;
uniform mat4 uViewTextureSpaceProjection;
uniform mat4 uProjection;
uniform mat4 uInvProjection;
uniform int uHiZLevelCount;

layout(binding = 0) uniform sampler2D uGBuffer0;
layout(binding = 1) uniform sampler2D uGBuffer1;
layout(binding = 2) uniform sampler2D uGBuffer2;
layout(binding = 3) uniform sampler2D uGBuffer3;
layout(binding = 4) uniform sampler2D uGBuffer4;
layout(binding = 5) uniform sampler2D uGBuffer5;
layout(binding = 6) uniform sampler2D uGBufferDepth;
layout(binding = 7) uniform isampler2D uMaterialLookupTable;
layout(binding = 8) uniform sampler2D uBackfaceDepthTexture;
layout(binding = 9) uniform sampler2D uHiZTexture;

const int MAX_ITERATIONS = 4096;
const int MAX_BINARY_STEPS = 32;

bool isOrthographic() { return uProjection[2][3] == 0.0; }

// The pyramid's value of a window depth of the G-buffer's convention, as its copy stores it.
float pyramidDepth(float windowZ) {
  return hiZDepth(windowZ, uSsrrDdaSettings.projectionParams.x, uSsrrDdaSettings.projectionParams.y);
}

// View distance (positive in front) of a pyramid value: the inverse of pyramidDepth and the
// projection's depth mapping.
float viewDistance(float stored) {
  float n = uSsrrDdaSettings.projectionParams.x;
  float f = uSsrrDdaSettings.projectionParams.y;
  // The pyramid holds the standard window depth of the perspective mapping whatever the buffer's.
  float copied = linearViewDepth(stored, n, f, false, false);
  if (!isOrthographic()) {
    return copied;
  }
#if PRYD_REVERSE_ZBUFFER == 1
  return linearViewDepth((n * f / copied - n) / (f - n), n, f, true, true);
#else
  return linearViewDepth(stored, n, f, true, false);
#endif
}

// Pixel position and pyramid depth of a view-space point. The view-to-pixel matrix only scales
// and shifts x and y of the projection: its z and w are the clip space's own.
vec3 project(vec3 viewPosition) {
  vec4 pixel = uViewTextureSpaceProjection * vec4(viewPosition, 1.0);
  return vec3(pixel.xy / pixel.w, pyramidDepth(ndcToWindowDepth(pixel.z / pixel.w)));
}

ivec2 levelSize(int level) { return max(ivec2(uSsrrDdaSettings.renderSize) >> level, ivec2(1)); }

// The cell of a pixel position at a level; the last cell of an odd level also covers the leftover
// column and row, as the pyramid folds them.
ivec2 cellOf(vec2 position, int level, ivec2 size) { return clamp(ivec2(floor(position)) >> level, ivec2(0), size - 1); }

ivec2 cellOf(vec2 position, int level) { return cellOf(position, level, levelSize(level)); }

float nearestDepth(ivec2 cell, int level) {
  if (uHiZLevelCount > 0) {
    return texelFetch(uHiZTexture, cell, level).r;
  }
  return pyramidDepth(texelFetch(uGBufferDepth, cell, 0).r);
}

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

// The view distance of a pixel's surface (a large value where nothing was drawn).
float distanceAt(ivec2 pixel) {
  ivec2 size = ivec2(uSsrrDdaSettings.renderSize);
  return viewDistance(pyramidDepth(texelFetch(uGBufferDepth, clamp(pixel, ivec2(0), size - 1), 0).r));
}

// The thickness of the surface at a pixel: to its back face where that lies behind it, and at
// least the depth the surface itself spans across one pixel (the smaller step to a neighbour on
// each axis, so a silhouette's jump to the background does not count): a ray stepping pixel by
// pixel past a single-sided surface seen at a slant (the floor) crosses it by that much between
// two depth samples, and with the fixed thickness alone it passed through unseen.
float thicknessAt(ivec2 pixel, float frontDistance) {
  float slopeX = min(abs(distanceAt(pixel + ivec2(1, 0)) - frontDistance), abs(distanceAt(pixel - ivec2(1, 0)) - frontDistance));
  float slopeY = min(abs(distanceAt(pixel + ivec2(0, 1)) - frontDistance), abs(distanceAt(pixel - ivec2(0, 1)) - frontDistance));
  float thickness = uSsrrDdaSettings.pixelZSize + 2.0 * max(slopeX, slopeY);
  float backZ = texelFetch(uBackfaceDepthTexture, pixel, 0).r;
  if (!isBackgroundDepth(backZ)) {
    thickness = max(thickness, viewDistance(pyramidDepth(backZ)) - frontDistance);
  }
  return thickness;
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
  if (isBackgroundDepth(windowZ)) {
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

  int maxLevel = max(uHiZLevelCount - 1, 0);
  int level = 0;
  int iterations = clamp(int(uSsrrDdaSettings.iterations), 1, MAX_ITERATIONS);
  bool isHit = false;
  CellWalk walk = cellWalkOf(start, direction);
  for (int i = 0; i < iterations && t <= tEnd; ++i) {
    vec3 position = start + direction * t;
    ivec2 cells = levelSize(level);
    ivec2 cell = cellOf(position.xy, level, cells);
    float nearest = nearestDepth(cell, level);
    float tExit = exitOf(walk, cell, level, cells);
    float exitDepth = start.z + direction.z * min(tExit, tEnd);
    if (max(position.z, exitDepth) < nearest) {
      // In front of everything the cell holds: skip it and look coarser.
      t = tExit;
      tFront = t;
      level = min(level + 1, maxLevel);
      continue;
    }
    float tDepth = position.z < nearest ? (nearest - start.z) / direction.z : t;
    if (level > 0) {
      // Nothing of the cell lies in front of its nearest depth: advance to it and look finer.
      // Stop a hair short: where that depth is reached right on a pixel border, the pixel before
      // the border may be the one whose surface the ray grazes.
      t = max(t, tDepth - 0.01 / pixels);
      tFront = t;
      --level;
      continue;
    }
    if (nearest >= 1.0) {
      // Nothing was drawn there: no surface to hit.
      t = tExit;
      tFront = t;
      continue;
    }
    float surfaceDistance = viewDistance(nearest);
    float rayDistance = viewDistance(start.z + direction.z * tDepth);
    if (rayDistance - surfaceDistance <= thicknessAt(cell, surfaceDistance) && !isOnOriginPlane(cell, origin, normal)) {
      t = tDepth;
      isHit = true;
      break;
    }
    // Behind a thin surface: pass it pixel by pixel.
    t = tExit;
    tFront = t;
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
    if (position.z >= nearestDepth(cellOf(position.xy, 0), 0)) {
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
