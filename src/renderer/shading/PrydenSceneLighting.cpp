/*
 * Passes the light pass's requests for bounds, shadow casters, record buffers and lookup tables on
 * to the render scene it refers to. It stores no results of its own, so an answer reflects the
 * scene at the moment of the call. Lights come in two lists: the scene's own components, filtered
 * and paired with their names here, and the list held by the scene's light buffer, handed on
 * unfiltered.
 */
#include "renderer/shading/PrydenSceneLighting.h"

#include "renderer/scene/LightComponent.h"
#include "renderer/scene/PrydenScene.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

quillo::cg::BoundingBox PrydenSceneLighting::getSceneBounds() const { return m_scene.getSceneBounds(); }

quillo::cg::BoundingBox PrydenSceneLighting::getObjectBounds() const { return m_scene.getObjectBounds(); }

void PrydenSceneLighting::renderShadowCasters(const ShadowCasterShaders& shaders,
                                              const ShadowUniformCallback& setUniforms,
                                              const ShadowCullingPredicate& isVisible,
                                              ShadowCasterStatistics* statistics) {
  m_scene.renderShadowCasters(shaders, setUniforms, isVisible, statistics);
}

GLuint PrydenSceneLighting::getLightRecordBuffer() const { return m_scene.getLightRecordBuffer(); }

GLuint PrydenSceneLighting::getCascadeRecordBuffer() const { return m_scene.getCascadeRecordBuffer(); }

std::vector<SceneLight> PrydenSceneLighting::getSceneLights() const {
  std::vector<SceneLight> lights;
  for (const auto& [id, component] : m_scene.getLights()) {
    // An entry may hold no component and is then skipped, so positions in the result need not
    // match those in the scene: from A, null, B the list is A, B.
    if (component) {
      lights.push_back({component->getName(), component.get()});
    }
  }
  return lights;
}

std::size_t PrydenSceneLighting::getBufferedLightCount() const { return m_scene.getLightBuffer().getLights().size(); }

std::vector<ILightComponent*> PrydenSceneLighting::getBufferedLights() const {
  return m_scene.getLightBuffer().getLights();
}

bool PrydenSceneLighting::needsDefaultLight() const { return m_scene.needsDefaultLight(); }

bool PrydenSceneLighting::isSubsurfaceTranslucencyEnabled() const {
  const shared::RenderSettings* settings = m_scene.getRenderSettings();
  // Without render settings the effect counts as off.
  return settings != nullptr && settings->subsurfaceScatteringEnabled;
}

void PrydenSceneLighting::setMaterialLookupTableUniform(quillo::gl::Shader& shader,
                                                         const quillo::gl::SamplerState* sampler,
                                                         std::int32_t unit) const {
  m_scene.setMaterialLookupTableUniform(shader, sampler, unit);
}

}  // namespace pryden
