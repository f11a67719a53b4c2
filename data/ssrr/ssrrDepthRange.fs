// Level 0 of the reflection march's depth-range chain, from this sample's G-buffer depth: r the
// depth of the pixel's surface, g the farthest depth at which a ray still meets it (the surface's
// depth plus its thickness), both in the chain's convention (data/ssrr/ssrrDepth.glsl). A ray lying
// between the two at a pixel hits that pixel's surface; beyond g it passes behind it.
//
// The thickness is the distance to the back face where that lies behind the surface, and at least
// pixelZSize plus twice the depth the surface spans across one pixel (the smaller step to a
// neighbour on each axis, so a silhouette's jump to the background does not count): a ray stepping
// pixel by pixel past a single-sided surface seen at a slant (the floor) crosses it by that much
// between two depth samples. A pixel where nothing was drawn holds (1, 0): no ray meets it, and it
// changes neither the minimum of r nor the maximum of g of the coarser levels.
#include "data/ssrr/ssrrDepth.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec2 outRange;

layout(binding = 0) uniform sampler2D uGBufferDepth;
layout(binding = 1) uniform sampler2D uBackfaceDepthTexture;

// The view distance of a pixel's surface (the far plane's where nothing was drawn).
float distanceAt(ivec2 pixel) {
  ivec2 size = ivec2(uSsrrDdaSettings.renderSize);
  return viewDistance(pyramidDepth(texelFetch(uGBufferDepth, clamp(pixel, ivec2(0), size - 1), 0).r));
}

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  float windowZ = texelFetch(uGBufferDepth, pixel, 0).r;
  if (isBackgroundDepth(windowZ)) {
    outRange = vec2(1.0, 0.0);
    return;
  }
  float front = pyramidDepth(windowZ);
  float frontDistance = viewDistance(front);
  float slopeX = min(abs(distanceAt(pixel + ivec2(1, 0)) - frontDistance), abs(distanceAt(pixel - ivec2(1, 0)) - frontDistance));
  float slopeY = min(abs(distanceAt(pixel + ivec2(0, 1)) - frontDistance), abs(distanceAt(pixel - ivec2(0, 1)) - frontDistance));
  float thickness = uSsrrDdaSettings.pixelZSize + 2.0 * max(slopeX, slopeY);
  float backZ = texelFetch(uBackfaceDepthTexture, pixel, 0).r;
  if (!isBackgroundDepth(backZ)) {
    thickness = max(thickness, viewDistance(pyramidDepth(backZ)) - frontDistance);
  }
  // No ray travels beyond the far plane.
  outRange = vec2(front, clamp(pyramidDepthAt(frontDistance + thickness), front, 1.0));
}
