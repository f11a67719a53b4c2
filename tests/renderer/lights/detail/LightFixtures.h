#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "base/cg/BoundingBox.h"
#include "base/cg/Camera.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/ILightScene.h"
#include "renderer/lights/IShadowmap.h"

namespace pryden::test {

// A light component with public fields.
class FakeLightComponent : public ILightComponent {
public:
  explicit FakeLightComponent(std::int32_t type);

  const shared::Light& getLight() const override { return light; }
  const glm::mat4& getWorldMatrix() const override { return world; }
  glm::vec3 getDirection() const override;
  glm::vec3 getUpVector() const override;
  glm::vec3 getRightVector() const override;
  std::int32_t getShadowMapSize() const override {
    return sizeOverride > 0 ? sizeOverride : light.shadow.shadowMap.sizePx;
  }
  IShadowmap* getShadowMap() const override { return shadowMap.get(); }
  quillo::cg::Camera& getShadowCamera() override { return camera; }
  const quillo::cg::Camera& getShadowCamera() const override { return camera; }
  float getShadowNear() const override { return shadowNear; }
  float getShadowFar() const override { return shadowFar; }
  void setShadowFar(float distance) override { shadowFar = distance; }
  void setVolumetricProjectionMatrix(const glm::mat4& matrix) override { volumetricProjection = matrix; }
  std::int32_t getBufferIndex() const override { return bufferIndex; }
  bool hasCascadeUpdates() const override { return cascadeUpdates; }
  bool isSnappingShadowTexelsToWorld() const override { return snapsTexels; }
  bool isShrinkingCascadesToWorld() const override { return shrinksToWorld; }
  bool isShadowFilterLinear() const override { return isFilterLinear; }

  shared::Light light;
  glm::mat4 world{1.0f};
  std::int32_t sizeOverride = -1;
  std::unique_ptr<IShadowmap> shadowMap;
  quillo::cg::Camera camera{"CameraEntity"};
  float shadowNear = 10.0f;
  float shadowFar = 100.0f;
  glm::mat4 volumetricProjection{1.0f};
  std::int32_t bufferIndex = -1;
  bool cascadeUpdates = true;
  bool snapsTexels = true;
  bool shrinksToWorld = true;
  bool isFilterLinear = true;
};

// A render scene of boxes: each caster is counted (culled or rendered) by the predicate and, when
// it has a draw function, drawn with the plain shader after the uniform callback and its model matrix.
class FakeLightScene : public ILightScene {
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

  // A caster box whose bounds are also merged into both scene boxes.
  void addCaster(const quillo::cg::BoundingBox& bounds, std::function<void(quillo::gl::Shader&)> draw = {},
                 const glm::mat4& model = glm::mat4(1.0f));

  std::vector<Caster> casters;
  quillo::cg::BoundingBox sceneBounds;
  quillo::cg::BoundingBox objectBounds;
  GLuint lightRecords = 0;
  GLuint cascadeRecords = 0;
  // Called at the start of every draw list, e.g. to read GL state or set the uniforms once.
  std::function<void(const ShadowCasterShaders&, const ShadowUniformCallback&)> onDrawList;
  int drawListCalls = 0;
  ShadowCasterShaders lastShaders;
};

}  // namespace pryden::test
