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

// The distance from the light beyond which its distance attenuation (data/Include/lighting.glsl)
// is exactly 0: the end of the linear falloff, the window of the inverse-square falloffs, the far
// clip's fade. Null when the light reaches everywhere, 0 when its multiplier leaves no light.
std::optional<float> lightReach(const shared::Light& light);

// The pixels of a target of `size` that a sphere in world space can cover under the camera, with
// a pixel of margin. Null when the whole target must be drawn (the sphere crosses the near plane
// of a perspective camera); an empty rectangle when the sphere misses the view.
std::optional<PixelRect> sphereScreenBounds(const quillo::cg::Camera& camera, const glm::vec3& centre, float radius,
                                            const glm::ivec2& size);

}  // namespace pryden
