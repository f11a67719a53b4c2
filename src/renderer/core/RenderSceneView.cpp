#include "renderer/core/RenderSceneView.h"

#include "renderer/scene/LightComponent.h"
#include "renderer/scene/PrydenScene.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/SceneDescription.h"

namespace pryden {

RenderSceneView::RenderSceneView(std::shared_ptr<PrydenScene> scene) : m_scene(std::move(scene)) {}

RenderSceneView::~RenderSceneView() = default;

bool RenderSceneView::isChanged() const { return m_scene->isChanged(); }

bool RenderSceneView::hasActiveOutputRequest() const { return m_scene->hasActiveOutputRequest(); }

std::uint64_t RenderSceneView::getRenderTicket() const { return m_scene->getRenderTicket(); }

quillo::data::Uuid RenderSceneView::getUuid() const { return m_scene->getId(); }

const shared::RenderSettings* RenderSceneView::getRenderSettings() const { return m_scene->getRenderSettings(); }

const shared::CameraSettings* RenderSceneView::getCameraSettings() const {
  return m_scene->getSceneDescription().getCamera().get();
}

std::int32_t RenderSceneView::getRenderTarget() const {
  return m_scene->getSceneDescription().getSceneSettings().renderTarget;
}

const quillo::gl::Texture* RenderSceneView::getGradingLut() const { return m_scene->getGradingLut(); }

void RenderSceneView::invalidateShadowMaps(bool cameraChanged, bool forceShadows, bool forceExtinction) {
  m_scene->invalidateShadowMaps(cameraChanged, forceShadows, forceExtinction);
}

std::vector<shared::RenderTargetId> RenderSceneView::getRequestedPasses() const {
  return m_scene->getRequestedPasses();
}

bool RenderSceneView::hasTransparentMaterials() const { return m_scene->hasTransparentMaterials(); }

std::vector<const shared::Light*> RenderSceneView::getLights() const {
  std::vector<const shared::Light*> lights;
  for (const auto& [id, component] : m_scene->getLights()) {
    lights.push_back(&component->getLight());
  }
  return lights;
}

}  // namespace pryden
