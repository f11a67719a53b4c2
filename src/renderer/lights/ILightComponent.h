#pragma once

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "scenemodel/Light.h"

namespace quillo::cg {
class Camera;
}

namespace pryden {

class IExtinctionmap;
class IShadowmap;
class LightModel;

// What light models and shadow maps read and write of the render scene's light component, which
// owns them (the scene layer implements it). Render thread only.
class ILightComponent {
public:
  virtual ~ILightComponent() = default;

  virtual const shared::Light& getLight() const = 0;
  // Null for a light of unknown type: such a light is not drawn and gets no GPU record.
  virtual LightModel* getLightModel() const = 0;
  // Light to world.
  virtual const glm::mat4& getWorldMatrix() const = 0;
  // World matrix x (0, 0, -1), normalised; and the light's up and right axes.
  virtual glm::vec3 getDirection() const = 0;
  virtual glm::vec3 getUpVector() const = 0;
  virtual glm::vec3 getRightVector() const = 0;

  // The size override when positive, else the record's "SizePx".
  virtual std::int32_t getShadowMapSize() const = 0;
  // Null without one.
  virtual IShadowmap* getShadowMap() const = 0;
  // Null without one (extinction off, an area light, or not made yet).
  virtual IExtinctionmap* getExtinctionMap() const = 0;
  // The camera named "CameraEntity" that the light model places for the shadow maps.
  virtual quillo::cg::Camera& getShadowCamera() = 0;
  virtual const quillo::cg::Camera& getShadowCamera() const = 0;
  virtual float getShadowNear() const = 0;
  virtual float getShadowFar() const = 0;
  virtual void setShadowFar(float distance) = 0;
  // Light space of the volumetric lighting (identity until a light model sets it).
  virtual const glm::mat4& getVolumetricViewMatrix() const = 0;
  virtual void setVolumetricViewMatrix(const glm::mat4& matrix) = 0;
  virtual const glm::mat4& getVolumetricProjectionMatrix() const = 0;
  virtual void setVolumetricProjectionMatrix(const glm::mat4& matrix) = 0;
  // The shadow memory's size slot of the light's shadow-map size.
  virtual std::int32_t getShadowSamplerIndex() const = 0;
  // -1 until the light buffer has a record for the light; the position of that record afterwards.
  virtual std::int32_t getBufferIndex() const = 0;
  virtual void setBufferIndex(std::int32_t index) = 0;

  // The developer's "Light Visible" switch (on at construction): an invisible light neither lights
  // nor casts, gets no GPU record, renders no shadow or extinction map and shows no marker; its
  // maps are kept for when it shows again.
  virtual bool isVisible() const = 0;
  // Developer switches (all on except where noted at construction).
  virtual bool hasCascadeUpdates() const = 0;
  virtual bool isSnappingShadowTexelsToWorld() const = 0;
  virtual bool isShrinkingCascadesToWorld() const = 0;
  virtual bool isShadowFilterLinear() const = 0;
  // Developer views of the lighting shaders, copied into the GPU record (all off at construction).
  virtual std::int32_t getDebugShadowTexels() const = 0;
  virtual bool isDebuggingCascadeRanges() const = 0;
  virtual bool isDebuggingShadowInfluence() const = 0;
};

}  // namespace pryden
