#pragma once

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "scenemodel/Light.h"

namespace quillo::cg {
class Camera;
}

namespace pryden {

// A pixel rectangle of the light target, lower left origin; empty when width or height is 0.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool isEmpty() const { return width <= 0 || height <= 0; }
};

// The radiance below which a local light is cut off (data/Include/lighting.glsl's
// LIGHT_REACH_RADIANCE): about 1/1024 of the unit radiance.
inline constexpr float kLightReachRadiance = 0.001f;

// The reference distance R of the inverse-square falloffs, (R / d)^2: the host's falloff radius
// ("Falloff".y) when it is positive, else "CustomAttenuation".
float falloffReference(const shared::Light& light);

// The distance from the light beyond which its radiance scale I * max(C) * attenuation stays below
// the threshold (in units of radiance): the one reach that the culling, the scissor and the
// shaders' discard share, equal to data/Include/lighting.glsl's lightReach. An area light but for
// the linear falloff reaches as far as its form factor (at most area / (pi d^2)) does. Null when
// the light reaches everywhere, 0 when it reaches the threshold nowhere.
std::optional<float> lightReach(const shared::Light& light, float radianceThreshold = kLightReachRadiance);

// The pixels of a target of `size` that a sphere in world space can cover under the camera, with
// a pixel of margin. Null when the whole target must be drawn (the sphere crosses the near plane
// of a perspective camera); an empty rectangle when the sphere misses the view.
std::optional<PixelRect> sphereScreenBounds(const quillo::cg::Camera& camera, const glm::vec3& centre, float radius,
                                            const glm::ivec2& size);

}  // namespace pryden
