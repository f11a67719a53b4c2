#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "renderer/lights/LightingArguments.h"

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

namespace shared {
struct Light;
}

class ILightComponent;
class ILightScene;
class IShadowmap;

// What lights of one model must have in common to be lit by one draw: the program, the shadow
// map array it reads (none without shadows) and that array's filtering.
struct LightDrawKey {
  const quillo::gl::Shader* shader = nullptr;
  const quillo::gl::Texture* shadowMap = nullptr;
  bool isShadowFilterLinear = false;

  bool operator==(const LightDrawKey&) const = default;
};

// The behaviour of one light by its type; its light component owns exactly one and holds all the
// configuration (the models keep only a debug-draw switch). A model places the light's shadow
// camera, draws the light in the direct-light step with the lighting variant that fits the
// light's shadow map, and draws debug shapes. Render thread only.
class LightModel {
public:
  static constexpr int kLtcUnit = 12;
  static constexpr int kShadowUnit = 13;
  // As many lights as one draw's record blocks hold (LightRecordBlocks::kMaxLights).
  static constexpr std::size_t kMaxLightsPerDraw = 7;
  // The shadow far plane lies at least this far beyond the near one.
  static constexpr float kMinimumShadowDepthRange = 1.0f;

  virtual ~LightModel();
  LightModel(const LightModel&) = delete;
  LightModel& operator=(const LightModel&) = delete;

  // The record's "Type" the model serves: 0 point, 1 spot, 2 directional, 3 area.
  virtual std::int32_t getLightType() const = 0;
  virtual std::string getName() const = 0;
  // Places the shadow camera ("CameraEntity") before the shadow maps render; every frame.
  virtual void updateShadowCamera(ILightComponent& component, ILightScene& scene, const quillo::cg::Camera& viewCamera) = 0;
  // Adds the light into the light target. A missing variant (null shader) draws nothing.
  virtual void renderLighting(const LightingArguments& arguments, ILightComponent& component) = 0;
  // Lights of this model with equal keys can be lit together by renderLightingTogether (the
  // surface is read and prepared once for all of them); none for a light that must draw alone.
  // None by default.
  virtual std::optional<LightDrawKey> getDrawKey(const LightingArguments& arguments, const ILightComponent& component);
  // Adds the lights, all of this model with one draw key, into the light target in one draw (at
  // most kMaxLightsPerDraw); the default lights them one by one.
  virtual void renderLightingTogether(const LightingArguments& arguments, std::span<ILightComponent* const> components);
  // With the caller's line shader in use; nothing while the debug-draw switch is off.
  virtual void renderDebugShapes(ILightComponent& component, quillo::gl::Shader& debugShader) = 0;
  // Flips the debug-draw switch (on for a new model) and returns its new value.
  virtual bool toggleDebugDraw();
  bool isDebugDrawEnabled() const { return m_isDebugDrawEnabled; }

  // The lighting variant a light draws with: "NoShadows" without shadow type or map; point and
  // area lights "DualParaboloidShadows" for a DualParaboloidShadowmap, else "VirtualCubeShadows";
  // spot lights "PlanarShadows"; directional lights "Cascades". Empty for an unknown type.
  static std::string chooseLightingVariant(std::int32_t lightType, std::int32_t shadowType, const IShadowmap* map);
  // The variant the light draws with: chooseLightingVariant's, with the shader library's
  // kBlockerSearchSuffix appended to the variants of the maps with a depth view ("PlanarShadows",
  // "DualParaboloidShadows", "Cascades") when the light's shadows harden at contact (its filter is
  // contact hardening and the light has a size). The variants without the suffix leave the blocker
  // search out, which every pixel would otherwise pay for on a software rasteriser.
  static std::string lightingVariantOf(const shared::Light& light, const IShadowmap* map);

  // The common inputs of every lighting draw: the light records on storage binding 0 and the
  // cascade records on 1, the LTC table on `ltcUnit`, the whole shadow memory from unit 13 with
  // linear samplers, and "uLightIndex".
  static void bindLightBuffers(ILightScene& scene, const ILightComponent& component, quillo::gl::Shader& shader,
                               int ltcUnit);
  // Puts the shadow memory's placeholder back on the units from 13; after every lighting draw.
  static void resetShadowUnits();

  // The start of every lighting draw: light blending, the shader in use, the pass's lighting
  // uniforms, bindLightBuffers with the LTC table on unit 12 ("uLightIndex" the first light's),
  // and the records of the lights the draw lights in its uniform blocks with their count
  // ("uDrawLightCount", 0 when they could not be bound: the draw then lights nothing). The end:
  // blending off and the shadow units reset.
  static void beginLightingDraw(const LightingArguments& arguments, const ILightComponent& component,
                                quillo::gl::Shader& shader);
  static void beginLightingDraw(const LightingArguments& arguments, std::span<const ILightComponent* const> components,
                                quillo::gl::Shader& shader);
  static void endLightingDraw(const LightingArguments& arguments);

protected:
  LightModel() = default;

  // The shadow camera's far plane: the scene bounds' diagonal with the automatic range, else the
  // light's "CustomShadowRange"; never closer than kMinimumShadowDepthRange beyond the near plane.
  static float shadowFarPlane(const ILightComponent& component, const ILightScene& scene);
  // The shadow map's debug shapes (all a directional light draws).
  static void renderSharedDebugShapes(ILightComponent& component, quillo::gl::Shader& debugShader);

private:
  bool m_isDebugDrawEnabled = true;
};

}  // namespace pryden
