/*
 * Decides whether a light gets a shadow map, which class serves it, how large it is and when a
 * changed record calls for a new one. The size is settled in two steps: computeSizeOverride
 * derives an override from the render settings, and effectiveSize falls back to the light's own
 * size when that is not positive. A caller of create has to handle an empty result.
 */
#include "renderer/lights/ShadowmapFactory.h"

#include "logging/Log.h"
#include "renderer/lights/CascadedShadowmaps.h"
#include "renderer/lights/DualParaboloidShadowmap.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/Shadowmap.h"
#include "renderer/targets/IRenderToTextureMemoryManager.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

std::unique_ptr<IShadowmap> ShadowmapFactory::create(const ILightComponent& component) {
  const std::int32_t type = component.getLight().type;
  std::unique_ptr<IShadowmap> map;
  switch (type) {
    case shared::Light::typePoint:
    case shared::Light::typeArea:
      map = std::make_unique<DualParaboloidShadowmap>();
      break;
    case shared::Light::typeSpot:
      map = std::make_unique<Shadowmap>();
      break;
    case shared::Light::typeDirectional:
      map = std::make_unique<CascadedShadowmaps>();
      break;
    default:
      LOG(WARNING) << "[ShadowmapFactory] Shadowmaps for light-type " << shared::lightTypeLabel(type)
                   << " not available";
      return nullptr;
  }
  const std::int32_t size = component.getShadowMapSize();
  // Tested before any layer is taken; the map object made above is simply destroyed on this
  // return.
  if (IRenderToTextureMemoryManager::getSamplerIndex(size) < 0) {
    LOG(WARNING) << "[ShadowmapFactory] No shadow map for light " << component.getLight().name
                 << ": shadow-map size " << size << " is not a power of two from "
                 << IRenderToTextureMemoryManager::MIN_SIZE_PX << " to " << IRenderToTextureMemoryManager::MAX_SIZE_PX;
    return nullptr;
  }
  map->allocateBuffers(component);
  return map;
}

bool ShadowmapFactory::needsShadowmap(const shared::Light& light) {
  return light.enabled && light.shadow.type != shared::Light::shadowNone;
}

bool ShadowmapFactory::needsReplacement(const shared::Light& previous, std::int32_t previousSizeOverride,
                                        const shared::Light& next, std::int32_t nextSizeOverride) {
  // Overrides are compared as given, not as effective sizes, so going from -1 to 1024 replaces the
  // map even when the light's own size is already 1024. The cascade test can look at the next type
  // alone, because a change of type has already been caught by the first comparison.
  return previous.type != next.type || previous.shadow.shadowMap.sizePx != next.shadow.shadowMap.sizePx ||
         previousSizeOverride != nextSizeOverride || previous.shadow.type != next.shadow.type ||
         previous.shadow.softShadowMode != next.shadow.softShadowMode ||
         previous.source.oneSided != next.source.oneSided ||
         (next.type == shared::Light::typeDirectional &&
          previous.shadow.cascades.count != next.shadow.cascades.count);
}

std::int32_t ShadowmapFactory::computeSizeOverride(const shared::RenderSettings& settings, const shared::Light& light) {
  if (settings.useMaxShadowMapSize) {
    const std::int32_t size = light.shadow.shadowMap.sizePx;
    // With a maximum of 2048, a light of 1024 keeps 1024, while one of 4096 or 0 gets 2048. This
    // branch comes first, so the light's default-size flag is not read while the maximum is in
    // use.
    return size > 0 && size < settings.maxShadowMapSize ? size : settings.maxShadowMapSize;
  }
  if (light.shadow.shadowMap.useDefaultSize) {
    return settings.defaultShadowMapSize;
  }
  // A negative value means no override: effectiveSize then takes the light's own size.
  return -1;
}

std::int32_t ShadowmapFactory::effectiveSize(const shared::Light& light, std::int32_t sizeOverride) {
  return sizeOverride > 0 ? sizeOverride : light.shadow.shadowMap.sizePx;
}

}  // namespace pryden
