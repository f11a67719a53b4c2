/*
 * Forwards the engine's scene calls unchanged to the SceneApi it owns, and supplies the factory
 * that builds such adapters.
 */
#include "engine/SceneApiAdapter.h"

#include "engine/IRenderApi.h"
#include "renderer/scene/PrydenScene.h"

namespace pryden {

// The live id goes in as a callback instead of a value, so each call asks the render API for its
// current id. The lambda holds renderApi by reference.
SceneApiAdapter::SceneApiAdapter(shared::SceneUpdateQueue& mainQueue, shared::SceneUpdateQueue& previewQueue,
                                 shared::IRenderApi& renderApi, shared::RenderRequestBroker* broker)
    : m_sceneApi(&mainQueue, &previewQueue, [&renderApi] { return renderApi.getLiveId(); }, broker) {}

std::shared_ptr<IPrydenScene> SceneApiAdapter::getActiveScene() const { return m_sceneApi.getActiveScene(); }

std::shared_ptr<IPrydenScene> SceneApiAdapter::getSecondaryScene() const { return m_sceneApi.getSecondaryScene(); }

bool SceneApiAdapter::updateSecondaryScene(quillo::cg::Camera& viewCamera, double frameSeconds) {
  return m_sceneApi.updateSecondaryScene(viewCamera, frameSeconds);
}

bool SceneApiAdapter::update(quillo::cg::Camera& viewCamera, double frameSeconds, bool& sceneSwitched) {
  return m_sceneApi.update(viewCamera, frameSeconds, sceneSwitched);
}

void SceneApiAdapter::resetCamera(quillo::cg::Camera& viewCamera) { m_sceneApi.resetCamera(viewCamera); }

EngineComponents::SceneApiFactory makeSceneApiFactory(shared::RenderRequestBroker* broker) {
  // The broker pointer is captured by value, so the factory stays usable after makeSceneApiFactory
  // has returned; the queues and the render API arrive only when the factory is called.
  return [broker](shared::SceneUpdateQueue& mainQueue, shared::SceneUpdateQueue& previewQueue,
                  shared::IRenderApi& renderApi) -> std::unique_ptr<ISceneApi> {
    return std::make_unique<SceneApiAdapter>(mainQueue, previewQueue, renderApi, broker);
  };
}

}  // namespace pryden
