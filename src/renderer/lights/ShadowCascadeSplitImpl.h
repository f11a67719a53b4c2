#pragma once

#include <glm/mat4x4.hpp>

#include "base/cg/BoundingBox.h"

namespace quillo::cg {
class Camera;
}

namespace pryden {

// What a cascade split reads of the scene, the directional light's component and its cascaded
// shadow map. The caller gathers it each time the map is marked for update.
struct CascadeSplitInput {
  quillo::cg::BoundingBox objectBounds;  // the scene's object bounds (world)
  glm::mat4 lightView{1.0f};             // the light's shadow-camera view matrix (world to light)
  float logSplitWeight = 0.5f;           // lambda: 1 logarithmic, 0 uniform splits
  bool isAutomaticShadowRange = true;    // false: every cascade's far plane is customShadowRange
  float customShadowRange = 0.0f;
  bool snapsTexels = true;     // "Snap Shadow Texels to world (On/Off)"
  bool shrinksToWorld = true;  // "Shrink Cascades to world (On/Off)"
  int cascadeCount = 1;        // the map's buffer count, 1 to kMaxCascades
  int resolution = 1024;       // edge length of the map's buffers in texels
};

// Strategy that places the cascades of a directional light's shadow map for a view camera.
class ShadowCascadeSplitImpl {
public:
  static constexpr int kMaxCascades = 8;

  virtual ~ShadowCascadeSplitImpl() = default;
  // Fills entries 0 to cascadeCount - 1; false (logged) when the input cannot be split, leaving
  // every entry as it was.
  [[nodiscard]] virtual bool computeCascades(const CascadeSplitInput& input, const quillo::cg::Camera& viewCamera) = 0;
};

}  // namespace pryden
