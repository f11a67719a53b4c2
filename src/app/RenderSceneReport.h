#pragma once

#include "app/AppAnalytics.h"

namespace pryden {

class PrydenScene;

// What the finished-render hook reads of a render scene, taken from the scene itself: its
// description, each polygon object's instance count and geometry, its lights and its materials.
// Holds a reference: lives only for the hook's call. Render thread.
class RenderSceneReport final : public IReportedScene {
public:
  explicit RenderSceneReport(const PrydenScene& scene) : m_scene(scene) {}

  const shared::SceneDescription& getSceneDescription() const override;
  std::vector<kalvo::analytics::PolygonObjectCounts> getPolygonObjectCounts() const override;
  std::size_t getLightCount() const override;
  std::vector<const shared::MaterialSettings*> getMaterialSettings() const override;

private:
  const PrydenScene& m_scene;
};

}  // namespace pryden
