#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "base/cg/BoundingBox.h"
#include "base/cg/Camera.h"
#include "renderer/lights/IExtinctionmap.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/ILightBufferScene.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/LightModel.h"
#include "scenemodel/VolumeObject.h"

namespace pryden::test {

// A light component with public fields.
class FakeLightComponent : public ILightComponent {
public:
  explicit FakeLightComponent(std::int32_t type);

  const shared::Light& getLight() const override { return light; }
  LightModel* getLightModel() const override { return lightModel.get(); }
  const glm::mat4& getWorldMatrix() const override { return world; }
  glm::vec3 getDirection() const override;
  glm::vec3 getUpVector() const override;
  glm::vec3 getRightVector() const override;
  std::int32_t getShadowMapSize() const override {
    return sizeOverride > 0 ? sizeOverride : light.shadow.shadowMap.sizePx;
  }
  IShadowmap* getShadowMap() const override { return shadowMap.get(); }
  IExtinctionmap* getExtinctionMap() const override { return extinctionMap.get(); }
  quillo::cg::Camera& getShadowCamera() override { return camera; }
  const quillo::cg::Camera& getShadowCamera() const override { return camera; }
  float getShadowNear() const override { return shadowNear; }
  float getShadowFar() const override { return shadowFar; }
  void setShadowFar(float distance) override { shadowFar = distance; }
  const glm::mat4& getVolumetricViewMatrix() const override { return volumetricView; }
  void setVolumetricViewMatrix(const glm::mat4& matrix) override { volumetricView = matrix; }
  const glm::mat4& getVolumetricProjectionMatrix() const override { return volumetricProjection; }
  void setVolumetricProjectionMatrix(const glm::mat4& matrix) override { volumetricProjection = matrix; }
  std::int32_t getShadowSamplerIndex() const override { return shadowSamplerIndex; }
  std::int32_t getBufferIndex() const override { return bufferIndex; }
  void setBufferIndex(std::int32_t index) override { bufferIndex = index; }
  bool isVisible() const override { return visible; }
  bool hasCascadeUpdates() const override { return cascadeUpdates; }
  bool isSnappingShadowTexelsToWorld() const override { return snapsTexels; }
  bool isShrinkingCascadesToWorld() const override { return shrinksToWorld; }
  bool isShadowFilterLinear() const override { return isFilterLinear; }
  std::int32_t getDebugShadowTexels() const override { return debugShadowTexels; }
  bool isDebuggingCascadeRanges() const override { return debugCascadeRanges; }
  bool isDebuggingShadowInfluence() const override { return debugShadowInfluence; }

  shared::Light light;
  glm::mat4 world{1.0f};
  std::int32_t sizeOverride = -1;
  std::unique_ptr<IShadowmap> shadowMap;
  std::unique_ptr<IExtinctionmap> extinctionMap;
  quillo::cg::Camera camera{"CameraEntity"};
  float shadowNear = 10.0f;
  float shadowFar = 100.0f;
  glm::mat4 volumetricView{1.0f};
  glm::mat4 volumetricProjection{1.0f};
  std::int32_t shadowSamplerIndex = 0;
  std::int32_t bufferIndex = -1;
  // Null unless the test gives the light a model.
  std::unique_ptr<LightModel> lightModel;
  bool visible = true;
  bool cascadeUpdates = true;
  bool snapsTexels = true;
  bool shrinksToWorld = true;
  bool isFilterLinear = true;
  std::int32_t debugShadowTexels = 0;
  bool debugCascadeRanges = false;
  bool debugShadowInfluence = false;
};

// A light of the type with the light model of that type (none for an unknown type) and its
// record's content hash up to date.
std::unique_ptr<FakeLightComponent> makeModelledLight(std::int32_t type, std::uint64_t id);
// After a test changed the record.
inline void rehash(FakeLightComponent& component) { component.light.hash = component.light.computeHash(); }

// A render scene of boxes: each caster is counted (culled or rendered) by the predicate and, when
// it has a draw function, drawn with the plain shader after the uniform callback and its model matrix.
// Its lights and volumes are the test's.
class FakeLightScene : public ILightBufferScene {
public:
  struct Caster {
    quillo::cg::BoundingBox bounds;
    glm::mat4 model{1.0f};
    std::function<void(quillo::gl::Shader&)> draw;
  };

  quillo::cg::BoundingBox getSceneBounds() const override { return sceneBounds; }
  quillo::cg::BoundingBox getObjectBounds() const override { return objectBounds; }
  void renderShadowCasters(const ShadowCasterShaders& shaders, const ShadowUniformCallback& setUniforms,
                           const ShadowCullingPredicate& isVisible, ShadowCasterStatistics* statistics) override;
  GLuint getLightRecordBuffer() const override { return lightRecords; }
  GLuint getCascadeRecordBuffer() const override { return cascadeRecords; }
  std::vector<ILightComponent*> getLightComponents() const override { return lights; }
  std::vector<std::shared_ptr<const shared::VolumeObject>> getVolumeObjects() const override { return volumes; }

  // A caster box whose bounds are also merged into both scene boxes.
  void addCaster(const quillo::cg::BoundingBox& bounds, std::function<void(quillo::gl::Shader&)> draw = {},
                 const glm::mat4& model = glm::mat4(1.0f));

  std::vector<Caster> casters;
  quillo::cg::BoundingBox sceneBounds;
  quillo::cg::BoundingBox objectBounds;
  GLuint lightRecords = 0;
  GLuint cascadeRecords = 0;
  std::vector<ILightComponent*> lights;
  std::vector<std::shared_ptr<const shared::VolumeObject>> volumes;
  // Called at the start of every draw list, e.g. to read GL state or set the uniforms once.
  std::function<void(const ShadowCasterShaders&, const ShadowUniformCallback&)> onDrawList;
  int drawListCalls = 0;
  ShadowCasterShaders lastShaders;
};

}  // namespace pryden::test
