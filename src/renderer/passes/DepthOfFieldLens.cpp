/*
 * Thin-lens arithmetic that leads from the field of view to a blur diameter in pixels, with guards
 * that return 0 before a divisor can be zero.
 */
#include "renderer/passes/DepthOfFieldLens.h"

#include <algorithm>
#include <cmath>

namespace pryden::depth_of_field {

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

float focalLength(float sensorSize, float verticalFov) {
  if (!(verticalFov > 0.0f && verticalFov < kPi)) {
    return 0.0f;
  }
  return (sensorSize / 2.0f) / std::tan(verticalFov / 2.0f);
}

float apertureDiameter(float focalLength, float fStops) { return fStops > 0.0f ? focalLength / fStops : 0.0f; }

float circleOfConfusion(float apertureDiameter, float focalLength, float focusDistance, float z,
                        float millimetresPerUnit) {
  const float zMm = z * millimetresPerUnit;
  const float focusMm = focusDistance * millimetresPerUnit;
  // The negated tests also send NaN to 0. With A = 10, f = 50, focus at 200 units (2000 mm) and z
  // = 400 units (4000 mm), the result is 10 * 50 * 2000 / (4000 * 1950), about 0.128 mm.
  if (!(zMm > 0.0f) || !(focusMm > focalLength)) {
    return 0.0f;
  }
  return apertureDiameter * focalLength * (zMm - focusMm) / (zMm * (focusMm - focalLength));
}

float cocToPixels(float cocMillimetres, float sensorSize, int heightPixels) {
  return sensorSize > 0.0f ? cocMillimetres * static_cast<float>(heightPixels) / sensorSize : 0.0f;
}

float maxCocPixels(int samples) { return std::clamp(static_cast<float>(samples), 0.0f, kMaxCocPixels); }

}  // namespace pryden::depth_of_field
