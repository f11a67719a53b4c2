#pragma once

#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "base/cg/BoundingBox.h"
#include "base/cg/Camera.h"
#include "base/cg/Transformable.h"
#include "renderer/lights/IExtinctionmap.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/LightModel.h"
#include "scenemodel/Light.h"

namespace pryden {

// The render-side form of one light: its record, its place in the world (the record's view matrix)
// and the three objects the lighting code works with, the light model of its type, the shadow map
// and the extinction map, with the shadow camera and the developer switches. A changed record
// replaces only what the change needs. Owned by the render scene (shared); the light buffer and
// passes borrow it. Render thread only.
class LightComponent : public quillo::cg::Transformable, public ILightComponent {
public:
  // Named "Light" + the record's id until the scene renames it after the record's name.
  explicit LightComponent(const shared::Light& light);
  ~LightComponent() override;
  LightComponent(const LightComponent&) = delete;
  LightComponent& operator=(const LightComponent&) = delete;

  // Nothing for an unchanged record. Otherwise stores it and rebuilds the model when the type
  // changed, the shadow map when a shadow setting changed, the extinction map when its type or
  // resolution changed.
  void update(const shared::Light& light);
  // Builds the model of the record's type when the current one is of another type; an unknown
  // type keeps the current model (warning).
  void updateLightModel(const shared::Light& light);

  // The renderer's default light: directional, white, intensity 1, no shadows.
  static std::unique_ptr<LightComponent> createDefaultLight();

  const glm::mat4& getWorldMatrix() const override { return getTransform(); }
  glm::vec3 getDirection() const override;
  glm::vec3 getRightVector() const override;
  glm::vec3 getUpVector() const override;
  // The box of the sphere of radius 5 around the light.
  quillo::cg::BoundingBox getShapeBounds() const;
  // The size override when above 0, else the record's size.
  std::int32_t getShadowMapSize() const override;
  // 0 without a shadow map.
  std::int32_t getShadowBufferSlot() const;

  const shared::Light& getLight() const override { return m_light; }
  // Null for a light of unknown type.
  LightModel* getLightModel() const override { return m_lightModel.get(); }
  IShadowmap* getShadowMap() const override { return m_shadowMap.get(); }
  IExtinctionmap* getExtinctionMap() const override { return m_extinctionMap.get(); }
  quillo::cg::Camera& getShadowCamera() override { return m_shadowCamera; }
  const quillo::cg::Camera& getShadowCamera() const override { return m_shadowCamera; }

  const glm::mat4& getLightMatrix() const { return m_lightMatrix; }
  const glm::mat4& getExtinctionMatrix() const { return m_extinctionMatrix; }
  // Light space of the volumetric fit; the directional light model writes them.
  const glm::mat4& getVolumetricViewMatrix() const override { return m_volumetricViewMatrix; }
  void setVolumetricViewMatrix(const glm::mat4& matrix) override { m_volumetricViewMatrix = matrix; }
  const glm::mat4& getVolumetricProjectionMatrix() const override { return m_volumetricProjectionMatrix; }
  void setVolumetricProjectionMatrix(const glm::mat4& matrix) override { m_volumetricProjectionMatrix = matrix; }
  void setExtinctionMatrix(const glm::mat4& matrix) { m_extinctionMatrix = matrix; }
  std::int32_t getBufferIndex() const override { return m_bufferIndex; }
  void setBufferIndex(std::int32_t index) override { m_bufferIndex = index; }
  // -1 when the shadow memory has no slot for the size (the factory then builds no shadow map).
  std::int32_t getShadowSamplerIndex() const override { return m_shadowSamplerIndex; }
  float getShadowNear() const override { return m_shadowNear; }
  float getShadowFar() const override { return m_shadowFar; }
  void setShadowFar(float distance) override { m_shadowFar = distance; }

  bool isVisible() const override { return m_isVisible; }
  // Showing a hidden light marks its shadow and extinction maps for rendering: they missed what
  // moved while it was hidden.
  void setVisible(bool isVisible);
  bool hasCascadeUpdates() const override { return m_cascadeUpdates; }
  void setCascadeUpdates(bool isOn) { m_cascadeUpdates = isOn; }
  bool isSnappingShadowTexelsToWorld() const override { return m_snapShadowTexelsToWorld; }
  void setSnapShadowTexelsToWorld(bool isOn) { m_snapShadowTexelsToWorld = isOn; }
  bool isShrinkingCascadesToWorld() const override { return m_shrinkCascadesToWorld; }
  void setShrinkCascadesToWorld(bool isOn) { m_shrinkCascadesToWorld = isOn; }
  bool isDebuggingShadowInfluence() const override { return m_debugShadowInfluence; }
  void setDebugShadowInfluence(bool isOn) { m_debugShadowInfluence = isOn; }
  std::int32_t getDebugShadowTexels() const override { return m_debugShadowTexels; }
  void setDebugShadowTexels(std::int32_t mode) { m_debugShadowTexels = mode; }
  bool isDebuggingCascadeRanges() const override { return m_debugCascadeRanges; }
  void setDebugCascadeRanges(bool isOn) { m_debugCascadeRanges = isOn; }
  bool isShadowFilterLinear() const override { return m_shadowFilterLinear; }
  void setShadowFilterLinear(bool isLinear) { m_shadowFilterLinear = isLinear; }

private:
  void createShadowMap();
  void createExtinctionMap();
  void updateShadowSamplerIndex();

  glm::mat4 m_lightMatrix{1.0f};
  glm::mat4 m_extinctionMatrix{1.0f};
  glm::mat4 m_volumetricViewMatrix{1.0f};
  glm::mat4 m_volumetricProjectionMatrix{1.0f};
  std::unique_ptr<LightModel> m_lightModel;
  shared::Light m_light;
  std::int32_t m_bufferIndex = -1;
  std::int32_t m_shadowSamplerIndex = 0;
  float m_shadowNear = 10.0f;
  float m_shadowFar = 100.0f;
  quillo::cg::Camera m_shadowCamera{"CameraEntity"};
  std::unique_ptr<IShadowmap> m_shadowMap;
  std::unique_ptr<IExtinctionmap> m_extinctionMap;
  bool m_isVisible = true;
  bool m_cascadeUpdates = true;
  bool m_snapShadowTexelsToWorld = true;
  bool m_shrinkCascadesToWorld = true;
  bool m_debugShadowInfluence = false;
  std::int32_t m_debugShadowTexels = 0;
  bool m_debugCascadeRanges = false;
  bool m_shadowFilterLinear = true;
};

}  // namespace pryden
