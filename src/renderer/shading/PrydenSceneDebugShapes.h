#pragma once

#include "renderer/shading/DebugVisualisation.h"

namespace pryden {

class PrydenScene;

// The render scene as the debug shapes see it. Holds a reference: the scene outlives the adapter
// (made per frame). Render thread only.
class PrydenSceneDebugShapes : public IDebugShapeScene {
public:
  explicit PrydenSceneDebugShapes(const PrydenScene& scene) : m_scene(scene) {}

  std::vector<DebugObject> getObjects() const override;
  std::vector<DebugVolume> getVolumes() const override;
  std::vector<ILightComponent*> getLights() const override;
  quillo::cg::BoundingBox getPolygonBounds() const override;
  quillo::cg::BoundingBox getSceneBounds() const override;
  bool needsDefaultLight() const override;
  float getFocusDistance() const override;

private:
  const PrydenScene& m_scene;
};

}  // namespace pryden
