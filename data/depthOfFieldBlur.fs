// One axis of the separable depth-of-field gather ("uBlurDirection" (0, 1) then (1, 0)). Each
// pixel's circle of confusion follows the thin-lens model: c = A f (z - z_f) / (z (z_f - f)) on the
// sensor (millimetres), with z the linearised depth and z_f "uFocussedPlane" in scene units
// (centimetres, brought to millimetres), then scaled to pixels by the image height over
// "uSensorSize" (the sensor's vertical extent, the one the focal length was derived from) and
// clamped to "uMaxCoc" pixels of diameter.
//
// "uNumSamples" taps spread evenly over the pixel's own diameter along the axis; tap k at the
// normalised offset t is weighted by the aperture's chord at t ("uKernelData" row 0, red: one
// texel per offset bin across [-1, 1]) and by how far the tap's own circle reaches back to the
// pixel (scatter as gather: saturate(r_tap - distance + 0.5)), so sharp neighbours do not smear
// into a blurred pixel. A tap between two texel centres is split linearly between them, each
// texel weighed with its own circle; texels outside the image drop out of the normalisation.
// Pixels whose circle is below a pixel are copied unchanged.
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uColorTexture;
layout(binding = 1) uniform sampler2D uDepthTexture;
layout(binding = 2) uniform sampler2D uKernelData;

uniform float uApertureDiameter;
uniform float uFocalLength;
uniform float uFocussedPlane;
uniform float uSensorSize;
uniform float uFarPlane;
uniform float uNearPlane;
uniform float uMaxCoc;
uniform int uNumSamples;
uniform vec2 uBlurDirection;

const float MILLIMETRES_PER_SCENE_UNIT = 10.0;

// Eye distance (scene units) of a window depth; the background lies on the far plane.
float linearDepth(float windowZ) {
  if (isBackgroundDepth(windowZ)) {
    return uFarPlane;
  }
  float n = uNearPlane;
  float f = uFarPlane;
#if PRYD_REVERSE_ZBUFFER == 1
  return n * f / (windowZ * (f - n) + n);
#else
  float ndcZ = windowToNdcDepth(windowZ);
  return 2.0 * f * n / ((f + n) - ndcZ * (f - n));
#endif
}

// Signed diameter in pixels: positive behind the focus plane, negative in front.
float cocPixels(ivec2 pixel, float imageHeight) {
  float z = linearDepth(texelFetch(uDepthTexture, pixel, 0).r) * MILLIMETRES_PER_SCENE_UNIT;
  float zf = uFocussedPlane * MILLIMETRES_PER_SCENE_UNIT;
  if (z <= 0.0 || zf <= uFocalLength || uSensorSize <= 0.0) {
    return 0.0;
  }
  float coc = uApertureDiameter * uFocalLength * (z - zf) / (z * (zf - uFocalLength));
  return clamp(coc * imageHeight / uSensorSize, -uMaxCoc, uMaxCoc);
}

float kernelWeight(float t) {
  int width = textureSize(uKernelData, 0).x;
  int texel = clamp(int(floor((t * 0.5 + 0.5) * float(width))), 0, width - 1);
  return texelFetch(uKernelData, ivec2(texel, 0), 0).r;
}

void main() {
  ivec2 size = textureSize(uColorTexture, 0);
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec4 centre = texelFetch(uColorTexture, pixel, 0);
  float radius = abs(cocPixels(pixel, float(size.y))) * 0.5;
  if (radius < 0.5 || uNumSamples < 2) {
    outColor = centre;
    return;
  }

  // The centre always counts, so the weight sum is never zero.
  float centreWeight = kernelWeight(0.0);
  vec4 sum = centre * centreWeight;
  float weightSum = centreWeight;
  for (int k = 0; k < uNumSamples; ++k) {
    float t = -1.0 + (2.0 * float(k) + 1.0) / float(uNumSamples);
    float kernel = kernelWeight(t);
    // The tap falls between two texel centres along the axis; each takes its share with its own
    // circle, so a sharp neighbour is not pulled in by filtering.
    float position = t * radius;
    float lower = floor(position);
    float fraction = position - lower;
    for (int side = 0; side < 2; ++side) {
      float offset = lower + float(side);
      ivec2 tapPixel = pixel + ivec2(uBlurDirection * offset);
      if (any(lessThan(tapPixel, ivec2(0))) || any(greaterThanEqual(tapPixel, size))) {
        continue;
      }
      float share = side == 0 ? 1.0 - fraction : fraction;
      float tapRadius = abs(cocPixels(tapPixel, float(size.y))) * 0.5;
      float weight = kernel * share * saturate(tapRadius - abs(offset) + 0.5);
      sum += texelFetch(uColorTexture, tapPixel, 0) * weight;
      weightSum += weight;
    }
  }
  outColor = sum / weightSum;
}
