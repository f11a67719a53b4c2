#pragma once

#include <cstdint>
#include <memory>

#include "renderer/lights/IShadowmap.h"
#include "scenemodel/Light.h"

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class ILightComponent;

// Builds the shadow map of a light by its type, and says when a light component must hold, keep or
// replace one. Render thread only (the maps take layers from the shadow memory).
class ShadowmapFactory {
public:
  // Point and area lights: DualParaboloidShadowmap; spot: Shadowmap; directional:
  // CascadedShadowmaps, each with its layers already taken. Empty, with a warning, for another
  // type, and for a shadow-map size the shadow memory has no slot for (a map without layers would
  // still be bound by the lighting at sampler slot -1).
  static std::unique_ptr<IShadowmap> create(const ILightComponent& component);

  // A light holds a shadow map exactly when it is enabled and casts shadows.
  static bool needsShadowmap(const shared::Light& light);
  // Whether a light that keeps casting shadows needs a new map after its record changed from
  // `previous` to `next` (and its size override from one value to the other): its type, size,
  // size override, shadow type, soft-shadow mode or one-sidedness changed, or for a directional
  // light its cascade count. Colour, intensity and the like keep the map.
  static bool needsReplacement(const shared::Light& previous, std::int32_t previousSizeOverride,
                               const shared::Light& next, std::int32_t nextSizeOverride);
  // The size override a light takes from the render settings: "MaxShadowMapSize" (lowered to the
  // light's positive "SizePx" when that is smaller) while "UseMaxShadowMapSize" is on, else
  // "DefaultShadowMapSize" when the light's "UseDefaultSize" is on, else -1.
  static std::int32_t computeSizeOverride(const shared::RenderSettings& settings, const shared::Light& light);
  // The override when positive, else "SizePx".
  static std::int32_t effectiveSize(const shared::Light& light, std::int32_t sizeOverride);
};

}  // namespace pryden
