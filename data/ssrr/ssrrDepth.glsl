// What the reflection march and its depth-range chain share: the march's settings, the camera's
// projection and the depth conventions between the G-buffer, the chain and view distance.
//
// The chain (like the frame's Hi-Z pyramid) holds the standard window depth (data/Include/hiz.glsl)
// whatever the G-buffer's convention: 0 at the near plane, 1 at the far plane. In (pixel x,
// pixel y, that depth) a projected ray is a straight line.
#include "data/Include/hiz.glsl"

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

// The camera's projection in the G-buffer depth's convention, and its view-to-pixel form.
uniform mat4 uProjection;
uniform mat4 uViewTextureSpaceProjection;

bool isOrthographic() { return uProjection[2][3] == 0.0; }

// The chain's value of a window depth of the G-buffer's convention.
float pyramidDepth(float windowZ) {
  return hiZDepth(windowZ, uSsrrDdaSettings.projectionParams.x, uSsrrDdaSettings.projectionParams.y);
}

// View distance (positive in front) of a chain value: the inverse of pyramidDepth and the
// projection's depth mapping.
float viewDistance(float stored) {
  float n = uSsrrDdaSettings.projectionParams.x;
  float f = uSsrrDdaSettings.projectionParams.y;
  // The chain holds the standard window depth of the perspective mapping whatever the buffer's.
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

// The chain's value of a view distance: the depth the projection gives a point that far in front.
float pyramidDepthAt(float distance) {
  vec4 clip = uProjection * vec4(0.0, 0.0, -distance, 1.0);
  return pyramidDepth(ndcToWindowDepth(clip.z / clip.w));
}

// Pixel position and chain depth of a view-space point. The view-to-pixel matrix only scales and
// shifts x and y of the projection: its z and w are the clip space's own.
vec3 project(vec3 viewPosition) {
  vec4 pixel = uViewTextureSpaceProjection * vec4(viewPosition, 1.0);
  return vec3(pixel.xy / pixel.w, pyramidDepth(ndcToWindowDepth(pixel.z / pixel.w)));
}
