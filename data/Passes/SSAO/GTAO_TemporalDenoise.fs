// Temporal accumulation of the denoised GTAO. Each pixel is reprojected into the previous step's
// view (current view -> world -> previous view -> screen); the history there is kept when the
// previous depth buffer shows the same surface, and the running mean grows by one sample up to a
// fixed length, so the six rotations of the schedule average out. Output: r visibility, g the
// history length / 16 (0: no history).
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec2 outOcclusion;

layout(binding = 0) uniform sampler2D historyBuffer;
layout(binding = 1) uniform sampler2D currIteration;
layout(binding = 2) uniform sampler2D uGBuffer2;
layout(binding = 3) uniform sampler2D uGBufferDepth;
layout(binding = 4) uniform sampler2D prevDepthBuffer;
uniform mat4 matPrevViewInv;
uniform mat4 matCurrViewInv;
uniform mat4 matPrevView;
uniform mat4 matProj;
uniform mat4 uInvProjection;
// 0 before the first step and after a history reset: the history is not read.
uniform int uHasHistory;

const float MAX_HISTORY = 16.0;

void main() {
  vec2 current = textureLod(currIteration, vTexCoord, 0.0).rg;
  float depth = textureLod(uGBufferDepth, vTexCoord, 0.0).r;
  if (current.g < 0.5 || isBackgroundDepth(depth) || uHasHistory == 0) {
    outOcclusion = vec2(current.r, current.g < 0.5 ? 0.0 : 1.0 / MAX_HISTORY);
    return;
  }
  vec3 viewPosition = viewPositionFromDepth(vTexCoord, depth, uInvProjection);
  vec4 world = matCurrViewInv * vec4(viewPosition, 1.0);
  vec4 previousView = matPrevView * world;
  vec4 previousClip = matProj * previousView;
  vec2 previousUv = previousClip.xy / previousClip.w * 0.5 + 0.5;
  if (any(lessThan(previousUv, vec2(0.0))) || any(greaterThan(previousUv, vec2(1.0)))) {
    outOcclusion = vec2(current.r, 1.0 / MAX_HISTORY);
    return;
  }
  // The surface the previous depth shows there, against where this one was.
  float previousDepth = textureLod(prevDepthBuffer, previousUv, 0.0).r;
  vec3 seen = viewPositionFromDepth(previousUv, previousDepth, uInvProjection);
  float expected = -previousView.z;
  bool isSameSurface = !isBackgroundDepth(previousDepth) && abs(-seen.z - expected) < 0.02 * expected + 1e-3;
  vec2 history = textureLod(historyBuffer, previousUv, 0.0).rg;
  float historyLength = isSameSurface ? floor(history.g * MAX_HISTORY + 0.5) : 0.0;
  float blended = mix(history.r, current.r, 1.0 / (historyLength + 1.0));
  outOcclusion = vec2(saturate(blended), min(historyLength + 1.0, MAX_HISTORY) / MAX_HISTORY);
}
