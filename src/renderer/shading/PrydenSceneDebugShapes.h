#pragma once

#include "renderer/shading/DebugVisualisation.h"

namespace pryden {

class PrydenScene;
class SamplerCache;

// The render scene as the debug shapes see it. Holds a reference: the scene outlives the adapter
// (made per frame). Render thread only.
class PrydenSceneDebugShapes : public IDebugShapeScene {
public:
  // The sampler cache is the renderer's (may be null).
  PrydenSceneDebugShapes(PrydenScene& scene, SamplerCache* samplers) : m_scene(scene), m_samplers(samplers) {}

  std::vector<DebugObject> getObjects() const override;
  std::vector<DebugVolume> getVolumes() const override;
  std::vector<ILightComponent*> getLights() const override;
  quillo::cg::BoundingBox getPolygonBounds() const override;
  quillo::cg::BoundingBox getSceneBounds() const override;
  bool needsDefaultLight() const override;
  float getFocusDistance() const override;
  void renderAllObjects(quillo::gl::Shader& shader) override;

private:
  PrydenScene& m_scene;
  SamplerCache* m_samplers;
};

}  // namespace pryden
