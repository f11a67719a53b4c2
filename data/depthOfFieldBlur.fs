// Thin-lens depth of field in two steps of one shader ("uDofStep"):
//   0: each pixel's colour with its signed circle of confusion in pixels in alpha (into "DOF-Blur");
//   1: a 2-D gather over the aperture's disc (into "DOF-Output"), so the bokeh of a point is a disc.
//
// Circle of confusion: c = A f (z - z_f) / (z (z_f - f)) on the sensor (millimetres), with z the
// eye distance linearised with the render camera's planes ("uNearPlane", "uFarPlane", orthographic
// when "uIsOrthographic" is 1) and z_f "uFocussedPlane", both scene units brought to millimetres by
// "uMillimetresPerUnit" (the scene settings' unit), then scaled to pixels by the image height over
// "uSensorSize" (the sensor's vertical extent, the one the focal length was derived from) and
// clamped to "uMaxCoc" pixels of diameter. Positive behind the focus plane, negative in front.
//
// Gather: rings of taps (MAX_RINGS) cover the pixel's own disc evenly, each tap read bilinearly; a
// tap counts when the smallest circle of its texels reaches back to the pixel (scatter as gather:
// saturate(r_tap - distance + 0.5)), so sharp neighbours do not smear into a blurred pixel,
// weighted by the inverse of its circle's area (a source spreads its light over its whole disc).
// Taps outside the image drop out. Pixels whose circle is below a pixel, and every pixel when
// "uNumSamples" is below 2, are copied unchanged; the alpha is the input's.
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uColorTexture;
layout(binding = 1) uniform sampler2D uDepthTexture;
// Step 1: the frame's own colour, for its alpha.
layout(binding = 3) uniform sampler2D uSourceTexture;

uniform float uApertureDiameter;
uniform float uFocalLength;
uniform float uFocussedPlane;
uniform float uSensorSize;
uniform float uFarPlane;
uniform float uNearPlane;
uniform float uMaxCoc;
uniform float uMillimetresPerUnit;
uniform int uIsOrthographic;
uniform int uNumSamples;
uniform int uDofStep;

// Rings of the gather: 6 k taps on ring k, the rings evenly spaced out to the pixel's circle, one
// ring per pixel of its radius up to this many (216 taps), so taps stay at most about two pixels
// apart up to a circle of 32 pixels across; wider circles are sampled more sparsely.
const int MAX_RINGS = 8;

// Eye distance (scene units) of a window depth; the background lies on the far plane.
float eyeDistance(float windowZ) {
  if (isBackgroundDepth(windowZ)) {
    return uFarPlane;
  }
  return linearViewDepth(windowZ, uNearPlane, uFarPlane, uIsOrthographic != 0);
}

// Signed diameter in pixels: positive behind the focus plane, negative in front.
float cocPixels(ivec2 pixel, float imageHeight) {
  float z = eyeDistance(texelFetch(uDepthTexture, pixel, 0).r) * uMillimetresPerUnit;
  float zf = uFocussedPlane * uMillimetresPerUnit;
  if (z <= 0.0 || zf <= uFocalLength || uSensorSize <= 0.0) {
    return 0.0;
  }
  float coc = uApertureDiameter * uFocalLength * (z - zf) / (z * (zf - uFocalLength));
  return clamp(coc * imageHeight / uSensorSize, -uMaxCoc, uMaxCoc);
}

void main() {
  ivec2 size = textureSize(uColorTexture, 0);
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  if (uDofStep == 0) {
    outColor = vec4(texelFetch(uColorTexture, pixel, 0).rgb, cocPixels(pixel, float(size.y)));
    return;
  }

  vec4 centre = texelFetch(uColorTexture, pixel, 0);
  float alpha = texelFetch(uSourceTexture, pixel, 0).a;
  float radius = abs(centre.a) * 0.5;
  if (radius < 0.5 || uNumSamples < 2) {
    outColor = vec4(centre.rgb, alpha);
    return;
  }

  // The centre always counts, so the weight sum is never zero.
  float centreWeight = 1.0 / (radius * radius);
  vec3 sum = centre.rgb * centreWeight;
  float weightSum = centreWeight;
  int rings = clamp(int(ceil(radius)), 1, MAX_RINGS);
  vec2 texel = 1.0 / vec2(size);
  for (int ring = 1; ring <= rings; ++ring) {
    float r = radius * float(ring) / float(rings);
    int count = 6 * ring;
    for (int k = 0; k < count; ++k) {
      // Each ring turned by half a step against the last, so the taps of neighbouring rings interleave.
      float a = 6.28318531 * (float(k) + 0.5 * float(ring & 1)) / float(count);
      vec2 position = gl_FragCoord.xy + r * vec2(cos(a), sin(a));
      if (any(lessThan(position, vec2(0.5))) || any(greaterThan(position, vec2(size) - 0.5))) {
        continue;
      }
      // Filtered between the four texels around the tap, so the taps leave no gaps; it counts only
      // when the smallest circle among those texels reaches back to the pixel, so a sharp texel
      // beside it does not smear into a blurred pixel.
      vec2 uv = position * texel;
      vec4 circles = textureGather(uColorTexture, uv, 3);
      float tapRadius = max(min(min(abs(circles.x), abs(circles.y)), min(abs(circles.z), abs(circles.w))) * 0.5, 0.5);
      float weight = saturate(tapRadius - r + 0.5) / (tapRadius * tapRadius);
      sum += texture(uColorTexture, uv).rgb * weight;
      weightSum += weight;
    }
  }
  outColor = vec4(sum / weightSum, alpha);
}
