// Velocity set-up of the motion blur: turns the G-buffer motion (texture units the surface moved
// since the previous frame) into the blur vector of the open shutter in pixels, limited to the blur
// radius, and packs it with the pixel's inverse depth (data/Include/motionblur.glsl).
//
// The blur spans the distance moved while the shutter is open, centred on the pixel: V is half of
// that. Where the frontmost transparent surface lies in front of the opaque one, its motion and
// depth are used instead: that is the surface the eye sees move.
#include "data/Include/common.glsl"
#include "data/Include/motionblur.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outVelocity;

layout(binding = 0) uniform sampler2D uVelocityBuffer;
layout(binding = 1) uniform sampler2D uDepthBuffer;
layout(binding = 2) uniform sampler2D uTransparentVelocity;
layout(binding = 3) uniform sampler2D uTransparentDepthBuffer;

uniform float uVelocityScale;
uniform vec4 uVelocityTexelSize;  // (1 / w, 1 / h, w, h) of the velocity attachment
uniform vec2 uCameraPlanes;       // (near, far); far 0 means no far plane
uniform float uBlurRadius;
uniform float uRcpBlurRadius;
uniform int uHasTransparency;
uniform int uIsOrthographic;      // a parallel projection: depth linear in view distance

// Near plane over view distance of a window depth: 1 on the near plane, 0 for the background.
float inverseDepth(float windowZ) {
  if (isBackgroundDepth(windowZ)) {
    return 0.0;
  }
  float n = uCameraPlanes.x;
  float f = uCameraPlanes.y;
  if (uIsOrthographic != 0) {
    return n / max(linearViewDepth(windowZ, n, f, true), n);
  }
#if PRYD_REVERSE_ZBUFFER == 1
  // window = n (f - d) / (d (f - n)), or n / d without a far plane.
  return f > 0.0 ? windowZ * (f - n) / f + n / f : windowZ;
#else
  float ndc = windowZ * 2.0 - 1.0;
  // ndc = ((f + n) d - 2 f n) / (d (f - n)), or 1 - 2 n / d without a far plane.
  return f > 0.0 ? ((f + n) - ndc * (f - n)) / (2.0 * f) : 0.5 * (1.0 - ndc);
#endif
}

void main() {
  vec2 motion = texture(uVelocityBuffer, vTexCoord).xy;
  float depth = inverseDepth(texture(uDepthBuffer, vTexCoord).r);
  if (uHasTransparency != 0) {
    float transparentDepth = inverseDepth(texture(uTransparentDepthBuffer, vTexCoord).r);
    if (transparentDepth > depth) {
      motion = texture(uTransparentVelocity, vTexCoord).xy;
      depth = transparentDepth;
    }
  }
  vec2 velocity = motion * uVelocityTexelSize.zw * uVelocityScale * 0.5;
  float len = length(velocity);
  if (len > uBlurRadius) {
    velocity *= uBlurRadius / len;
  }
  outVelocity = vec4(encodeMotionVelocity(velocity, uRcpBlurRadius), encodeInverseDepth(depth));
}
