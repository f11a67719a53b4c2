/*
 * Answers the debug drawing's questions by forwarding them to the render scene and its scene
 * description, and draws the scene's objects with a shader the caller supplies. It caches nothing,
 * so each query reads the scene as it is at that moment.
 */
#include "renderer/shading/PrydenSceneDebugShapes.h"

#include "renderer/scene/LightComponent.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/PrydenScene.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/VolumeObject.h"

namespace pryden {

std::vector<DebugObject> PrydenSceneDebugShapes::getObjects() const {
  std::vector<DebugObject> objects;
  for (const auto& [id, object] : m_scene.getPolygonObjects()) {
    if (object) {
      objects.push_back({object->getAabb(), object->getCurrentInstanceMatrices()});
    }
  }
  return objects;
}

std::vector<DebugVolume> PrydenSceneDebugShapes::getVolumes() const {
  std::vector<DebugVolume> volumes;
  for (const auto& [id, volume] : m_scene.getSceneDescription().getVolumes()) {
    if (volume) {
      volumes.push_back({volume->Type, volume->Size, volume->Transform});
    }
  }
  return volumes;
}

std::vector<ILightComponent*> PrydenSceneDebugShapes::getLights() const {
  std::vector<ILightComponent*> lights;
  for (const auto& [id, light] : m_scene.getLights()) {
    // The scene keeps ownership, so these pointers hold only as long as its lights do.
    lights.push_back(light.get());
  }
  return lights;
}

// The polygon bounds come from getSceneAabb and the scene bounds below from getSceneBounds;
// swapping the two would still compile.
quillo::cg::BoundingBox PrydenSceneDebugShapes::getPolygonBounds() const { return m_scene.getSceneAabb(); }

quillo::cg::BoundingBox PrydenSceneDebugShapes::getSceneBounds() const { return m_scene.getSceneBounds(); }

bool PrydenSceneDebugShapes::needsDefaultLight() const { return m_scene.needsDefaultLight(); }

float PrydenSceneDebugShapes::getFocusDistance() const {
  const auto& camera = m_scene.getSceneDescription().getCamera();
  // Without a camera the value is read from a temporary CameraSettings, so the fallback follows
  // that type's own default. It is returned by value, and nothing refers to the temporary
  // afterwards.
  return camera ? camera->focusDistance : shared::CameraSettings(quillo::data::nullIdentifier).focusDistance;
}

void PrydenSceneDebugShapes::renderAllObjects(quillo::gl::Shader& shader) {
  const ShaderVariantPair shaders{&shader, nullptr};
  m_scene.renderOpaqueObjects(shaders, nullptr, nullptr, nullptr, PrydenScene::managedFaceCulling, m_samplers);
  m_scene.renderTransparentObjects(shaders, nullptr, nullptr, nullptr, m_samplers);
}

}  // namespace pryden
