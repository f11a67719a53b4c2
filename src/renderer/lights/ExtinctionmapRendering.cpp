/*
 * Walks the scene's lights and updates the extinction maps that are marked as out of date. A light
 * that fails a condition is skipped with its map's mark untouched, so a pending update still
 * happens once the light qualifies again.
 */
#include "renderer/lights/ExtinctionmapRendering.h"

#include "base/data/qRuntimeLogger.h"
#include "settings/RenderDebugSettings.h"
#include "renderer/lights/IExtinctionmap.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/IMediaScene.h"
#include "renderer/lights/IVolumetricLightingProvider.h"

namespace pryden {

void renderExtinctionmaps(const IVolumetricLightingProvider& provider, IMediaScene& scene,
                          const RenderDebugSettings& debug) {
  if (!provider.isEnabled(scene)) {
    return;
  }
  const auto trace = shared::qRuntimeLogger::getInstance().beginTrace("Render Extinctionmaps");
  for (ILightComponent* component : scene.getLightComponents()) {
    if (component == nullptr) {
      continue;
    }
    const shared::Light& light = component->getLight();
    // Any one of the three outputs is enough; a light with all of them off has no use for the map.
    const bool contributes =
        light.source.diffuseEnabled || light.source.specularEnabled || light.volumetrics.castVolumetricLight;
    IExtinctionmap* map = component->getExtinctionMap();
    if (!light.enabled || !component->isVisible() || !contributes || !light.volumetrics.extinctionEnabled || map == nullptr) {
      continue;
    }
    // Marking comes before the needsUpdate test so that the map is rendered in this same frame.
    if (debug.renderExtinctionMapsContinuous) {
      map->setNeedsUpdate(true);
    }
    if (map->needsUpdate()) {
      map->update(*component, scene);
    }
  }
}

}  // namespace pryden
