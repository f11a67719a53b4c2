/*
 * Walks the scene's lights once and renders the shadow maps that are marked and need a depth pass.
 * The debug switches only add marks, and they do so after the light has passed the filter, so a
 * forced update does not reach disabled or invisible lights.
 */
#include "renderer/lights/ShadowmapRendering.h"

#include "base/data/qRuntimeLogger.h"
#include "settings/ShadowDebugSettings.h"
#include "renderer/lights/ILightBufferScene.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/LightModel.h"

namespace pryden {

void renderShadowmaps(ILightBufferScene& scene, ILightShaderLibrary& shaders, ShadowDebugSettings& debug,
                      const quillo::cg::Camera& viewCamera) {
  const auto trace = shared::qRuntimeLogger::getInstance().beginTrace("Render Shadowmaps");
  const bool forced = debug.renderShadowmapsOnce;
  // Taken once before the loop, so the request reaches every light of this call and is used up
  // even if none qualifies.
  debug.renderShadowmapsOnce = false;
  for (ILightComponent* component : scene.getLightComponents()) {
    if (component == nullptr) {
      continue;
    }
    const shared::Light& light = component->getLight();
    const bool lit = (light.source.diffuseEnabled || light.source.specularEnabled) && light.shadow.type != 0;
    IShadowmap* map = component->getShadowMap();
    if (!light.enabled || !component->isVisible() || !(lit || light.volumetrics.castVolumetricLight) ||
        map == nullptr) {
      continue;
    }
    LightModel* model = component->getLightModel();
    if (model != nullptr && light.type == shared::Light::typeDirectional) {
      // Done whether or not the map is marked, so the camera follows the view in frames that
      // render nothing.
      model->updateShadowCamera(*component, scene, viewCamera);
    }
    if (forced || debug.renderShadowmapsContinuous) {
      map->setNeedsUpdate(true);
    }
    // A map with another lighting mode is not rendered here, and its mark stays set.
    if (map->needsUpdate() && map->getLightingMode() == 0) {
      map->render(*component, shaders, scene, viewCamera);
    }
  }
}

}  // namespace pryden
