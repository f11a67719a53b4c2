#pragma once

#include <cstdint>
#include <string>

namespace pryden {

// The behaviour of one light by its type; every light component owns exactly one. The models hold
// no configuration of their own: it lives in the component and its light record. Render thread only.
//
// Only the type, the name and the debug-draw switch are declared so far; placing the shadow camera,
// drawing the light's contribution and its debug shapes come with the shadow maps.
class LightModel {
public:
  virtual ~LightModel() = default;
  // The record's "Type" the model serves: 0 point, 1 spot, 2 directional, 3 area.
  virtual std::int32_t getLightType() const = 0;
  virtual std::string getName() const = 0;
  // Flips the debug-draw flag (on for a new model) and returns its new value.
  virtual bool toggleDebugDraw();
  bool isDebugDrawEnabled() const { return m_debugDraw; }

protected:
  LightModel() = default;

private:
  bool m_debugDraw = true;
};

// Lights that sit at one point.
class PointBasedLight : public LightModel {
protected:
  PointBasedLight() = default;
};

class PointLight final : public PointBasedLight {
public:
  std::int32_t getLightType() const override { return 0; }
  std::string getName() const override { return "PointLight"; }
};

class SpotLight final : public PointBasedLight {
public:
  std::int32_t getLightType() const override { return 1; }
  std::string getName() const override { return "SpotLight"; }
};

class AreaLight final : public PointBasedLight {
public:
  std::int32_t getLightType() const override { return 3; }
  std::string getName() const override { return "AreaLight"; }
};

// Also owns the volumetric cascade data once volumetrics exist.
class DirectionalLight final : public LightModel {
public:
  std::int32_t getLightType() const override { return 2; }
  std::string getName() const override { return "DirectionalLight"; }
};

}  // namespace pryden
