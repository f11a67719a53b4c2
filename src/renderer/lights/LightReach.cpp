/*
 * Works out how far a light's radiance matters and which pixels a sphere of that size can cover.
 * lightReach divides the threshold by the light's peak radiance and solves the falloff for the
 * distance at which that fraction is left. sphereScreenBounds projects a box around a sphere to a
 * pixel rectangle. Both keep "no bound" (null) apart from "nothing to draw" (0 or an empty
 * rectangle), and callers must do the same.
 */
#include "renderer/lights/LightReach.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "base/cg/Camera.h"

namespace pryden {

float falloffReference(const shared::Light& light) {
  // The lower limit of 1e-4 keeps the reference distance positive when the custom attenuation is 0
  // or negative.
  return light.source.falloff.y > 0.0f ? light.source.falloff.y : std::max(light.source.customAttenuation, 1e-4f);
}

std::optional<float> lightReach(const shared::Light& light, float radianceThreshold) {
  const shared::Light::Source& source = light.source;
  // A negative intensity darkens by the same amount a positive one lights.
  const float peak = std::abs(source.intensity) * std::max({source.color.r, source.color.g, source.color.b}) *
                     source.attenuationMultiplier;
  // Written as a negation so that a NaN peak also ends here, with a reach of 0.
  if (!(peak > 0.0f)) {
    return 0.0f;
  }
  // What the falloff alone must reach for the radiance to reach the threshold.
  const float t = std::max(radianceThreshold, 0.0f) / peak;
  // Stays null while nothing bounds the light, as with a threshold of 0 under an inverse-square
  // falloff.
  std::optional<float> reach;
  if (light.type == shared::Light::typeArea && source.falloffType != 1) {
    // The form factor of the light's area A is at most 1, and at most A / (pi d^2) at the distance d
    // from its nearest point, which lies within the half diagonal h of the centre.
    if (t > 1.0f) {
      return 0.0f;
    }
    const glm::vec2 size(light.area.size);
    constexpr float kPi = 3.14159265358979f;
    // Shape 3 is a disc with size.x as its diameter, shape 0 an ellipse with the two sizes as its
    // axes, and the rest count as rectangles.
    const float area = light.area.shape == 3 ? kPi * 0.25f * size.x * size.x
                                             : (light.area.shape == 0 ? kPi * 0.25f * size.x * size.y : size.x * size.y);
    const float halfDiagonal = light.area.shape == 3 ? 0.5f * size.x : 0.5f * glm::length(size);
    if (t > 0.0f) {
      // A 2 by 2 rectangle at t = 0.01 has area 4 and half diagonal 1.41, so it reaches about
      // 11.28 + 1.41 = 12.7.
      reach = std::sqrt(area / (kPi * t)) + halfDiagonal;
    }
  } else if (source.falloffType == 1) {
    if (t > 1.0f) {
      return 0.0f;
    }
    const glm::vec2 falloff = source.falloff;
    // The falloff drops linearly from 1 at x to 0 at y. With x = 2, y = 10 and t = 0.25 the reach
    // is 10 - 0.25 * 8 = 8. If y is not beyond x, the light ends sharply at x.
    reach = falloff.y > falloff.x ? falloff.y - t * (falloff.y - falloff.x) : falloff.x;
  } else if (source.falloffType == 2 || source.falloffType == 3) {
    // Type 3 never exceeds its peak, so t above 1 is out of reach. Type 2 keeps growing towards
    // the light: with R = 2 and t = 4 it still reaches 2 / 2 = 1.
    if (source.falloffType == 3 && t > 1.0f) {
      return 0.0f;
    }
    if (t > 0.0f) {
      reach = falloffReference(light) / std::sqrt(t);
    }
  } else if (t > 1.0f) {
    return 0.0f;
  }
  if (source.clipFarEnabled) {
    const glm::vec2 range = source.clipFarRange;
    const float end = range.y > range.x ? range.y : range.x;
    // The far clip can only shorten a reach, and it gives one to a light that had none.
    reach = reach ? std::min(*reach, end) : end;
  }
  if (reach) {
    reach = std::max(*reach, 0.0f);
  }
  return reach;
}

std::optional<PixelRect> sphereScreenBounds(const quillo::cg::Camera& camera, const glm::vec3& centre, float radius,
                                            const glm::ivec2& size) {
  if (size.x <= 0 || size.y <= 0 || !std::isfinite(radius)) {
    return std::nullopt;
  }
  const glm::vec3 view = glm::vec3(camera.getViewMatrix() * glm::vec4(centre, 1.0f));
  const bool isPerspective = camera.getProjectionType() != quillo::cg::ProjectionType::Orthographic;
  if (isPerspective) {
    const float nearest = -view.z - radius;
    // The camera looks along negative z, so -view.z is the distance ahead. A sphere that ends
    // before the near plane covers no pixel.
    if (-view.z + radius < camera.getNear()) {
      return PixelRect{};
    }
    // A box corner at or behind the eye has no place on screen: draw everything.
    if (nearest <= camera.getNear()) {
      return std::nullopt;
    }
  }
  const glm::mat4 projection = camera.getProjectionMatrix();
  glm::vec2 low(1.0f);
  glm::vec2 high(-1.0f);
  // The three bits of the counter pick the signs of x, y and z, which gives each corner of the
  // cube around the sphere once. Corner 5 is (+, -, +).
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 offset((corner & 1) != 0 ? radius : -radius, (corner & 2) != 0 ? radius : -radius,
                           (corner & 4) != 0 ? radius : -radius);
    const glm::vec4 clip = projection * glm::vec4(view + offset, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    low = corner == 0 ? ndc : glm::min(low, ndc);
    high = corner == 0 ? ndc : glm::max(high, ndc);
  }
  // Depth is not tested, so a sphere past the far plane can still get a rectangle, which costs
  // pixels but loses none.
  if (high.x < -1.0f || high.y < -1.0f || low.x > 1.0f || low.y > 1.0f) {
    return PixelRect{};
  }
  const glm::vec2 pixels(size);
  // The upper edge is exclusive, so its margin is 2: one to include the pixel itself and one to
  // spare. On a width of 800, ndc -0.5 to 0.5 gives 200 - 1 = 199 and 600 + 2 = 602, a width of
  // 403.
  const auto toPixel = [&](float ndc, float extent, float margin) {
    return std::clamp(static_cast<int>(std::floor((ndc * 0.5f + 0.5f) * extent + margin)), 0,
                      static_cast<int>(extent));
  };
  const int x0 = toPixel(low.x, pixels.x, -1.0f);
  const int y0 = toPixel(low.y, pixels.y, -1.0f);
  const int x1 = toPixel(high.x, pixels.x, 2.0f);
  const int y1 = toPixel(high.y, pixels.y, 2.0f);
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace pryden
