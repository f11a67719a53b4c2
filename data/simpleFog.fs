// Distance and height fog over the finished image. Each covered pixel is blended towards
// "uFogColor" by the fog met along the view ray from "uCameraPosition" to its world position
// ("uGBuffer4"): the ray's length, scaled by the mean height-density along it, shaped by the
// falloff type. Pixels no object covered (object id 0 in all three pieces of "uGBuffer2".yzw and a
// stored position at the origin, the G-buffer's clear) are blended by "uFogBackgroundStrength"
// alone; light shapes (id piece -1) are geometry and get the distance fog.
//
// uFogFalloffType: 0 linear (full fog at "uFogDistance"), 1 exponential (1 - exp(-density * d)),
// 2 and any other value exponential squared (1 - exp(-(density * d)^2)).
// uFogHeightFalloffType: 0 and any other value uniform fog, 1 linear (full at y = 0, none from
// y = "uFogHeight" up), 2 exponential (density exp(-y / "uFogHeight")). World y is up.
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uImage;
layout(binding = 2) uniform sampler2D uGBuffer2;
layout(binding = 3) uniform sampler2D uGBuffer4;

uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform int uFogFalloffType;
uniform float uFogDensity;
uniform float uFogDistance;
uniform int uFogHeightFalloffType;
uniform float uFogHeight;
uniform float uFogBackgroundStrength;

// Antiderivative of the linear height profile saturate(1 - y / h), zero at y = 0.
float linearProfileIntegral(float y, float h) {
  if (y <= 0.0) {
    return y;
  }
  if (y >= h) {
    return 0.5 * h;
  }
  return y - y * y / (2.0 * h);
}

float heightDensity(float y, float h) {
  if (uFogHeightFalloffType == 1) {
    return saturate(1.0 - y / h);
  }
  // Capped so that a camera far below the layer cannot overflow.
  return exp(min(-y / h, 80.0));
}

// Mean of the height profile over the straight segment from y0 to y1 (exact for both profiles).
float meanHeightDensity(float y0, float y1) {
  if (uFogHeightFalloffType != 1 && uFogHeightFalloffType != 2) {
    return 1.0;
  }
  float h = max(uFogHeight, 1e-4);
  float dy = y1 - y0;
  if (abs(dy) < 1e-4 * h) {
    return heightDensity(0.5 * (y0 + y1), h);
  }
  if (uFogHeightFalloffType == 1) {
    return (linearProfileIntegral(y1, h) - linearProfileIntegral(y0, h)) / dy;
  }
  return h * (exp(min(-y0 / h, 80.0)) - exp(min(-y1 / h, 80.0))) / dy;
}

float fogAmount(float opticalDistance) {
  if (uFogFalloffType == 0) {
    return saturate(opticalDistance / max(uFogDistance, 1e-4));
  }
  float x = max(uFogDensity, 0.0) * opticalDistance;
  if (uFogFalloffType == 1) {
    return 1.0 - exp(-x);
  }
  return 1.0 - exp(-x * x);
}

void main() {
  vec4 image = texture(uImage, vTexCoord);
  vec4 lut = texture(uGBuffer2, vTexCoord);
  vec3 position = texture(uGBuffer4, vTexCoord).xyz;

  bool isBackground = all(equal(lut.yzw, vec3(0.0))) && dot(position, position) == 0.0;
  float amount;
  if (isBackground) {
    amount = saturate(uFogBackgroundStrength);
  } else {
    float distanceToEye = length(position - uCameraPosition);
    amount = fogAmount(distanceToEye * meanHeightDensity(uCameraPosition.y, position.y));
  }
  outColor = vec4(mix(image.rgb, uFogColor, amount), image.a);
}
