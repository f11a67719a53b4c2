#pragma once

#include "renderer/shading/IDeferredLightScene.h"

namespace pryden {

class PrydenScene;

// The render scene as the deferred light pass sees it. Holds a reference: the scene outlives the
// adapter (made per frame). Render thread only.
class PrydenSceneLighting : public IDeferredLightScene {
public:
  explicit PrydenSceneLighting(PrydenScene& scene) : m_scene(scene) {}

  quillo::cg::BoundingBox getSceneBounds() const override;
  quillo::cg::BoundingBox getObjectBounds() const override;
  void renderShadowCasters(const ShadowCasterShaders& shaders, const ShadowUniformCallback& setUniforms,
                           const ShadowCullingPredicate& isVisible, ShadowCasterStatistics* statistics) override;
  GLuint getLightRecordBuffer() const override;
  GLuint getCascadeRecordBuffer() const override;

  std::vector<SceneLight> getSceneLights() const override;
  std::size_t getBufferedLightCount() const override;
  std::vector<ILightComponent*> getBufferedLights() const override;
  bool needsDefaultLight() const override;
  bool isSubsurfaceTranslucencyEnabled() const override;
  void setMaterialLookupTableUniform(quillo::gl::Shader& shader, const quillo::gl::SamplerState* sampler,
                                     std::int32_t unit) const override;

private:
  PrydenScene& m_scene;
};

}  // namespace pryden
