#pragma once

// The engine's scene API: the scene layer's SceneApi behind the engine's ISceneApi (the engine sits
// above the scene layer, which cannot see the engine's interface). The live scene comes from the
// render API. Engine thread only.

#include <memory>

#include "engine/ISceneApi.h"
#include "engine/PrydenEngine.h"
#include "renderer/scene/SceneApi.h"

namespace pryden {

class SceneApiAdapter final : public ISceneApi {
public:
  // The queues, the render API and the broker (may be null) must outlive the adapter.
  SceneApiAdapter(shared::SceneUpdateQueue& mainQueue, shared::SceneUpdateQueue& previewQueue,
                  shared::IRenderApi& renderApi, shared::RenderRequestBroker* broker);

  std::shared_ptr<IPrydenScene> getActiveScene() const override;
  std::shared_ptr<IPrydenScene> getSecondaryScene() const override;
  bool updateSecondaryScene(quillo::cg::Camera& viewCamera, double frameSeconds) override;
  bool update(quillo::cg::Camera& viewCamera, double frameSeconds, bool& sceneSwitched) override;
  void resetCamera(quillo::cg::Camera& viewCamera) override;

  SceneApi& sceneApi() { return m_sceneApi; }

private:
  SceneApi m_sceneApi;
};

// The engine's factory of the real scene API, telling the broker about requests it drops.
EngineComponents::SceneApiFactory makeSceneApiFactory(shared::RenderRequestBroker* broker);

}  // namespace pryden
