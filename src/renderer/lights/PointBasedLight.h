#pragma once

#include <array>
#include <optional>
#include <span>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "renderer/lights/LightModel.h"
#include "renderer/lights/LightReach.h"

namespace pryden {

// Lights that sit at one point (point, spot and area lights): the point-light lighting shader's
// full-screen draws, with and without the light's shadow map. Render thread only.
class PointBasedLight : public LightModel {
public:
  // Sets "uModelMatrix" to the identity and draws the full-screen quad; nothing for a null shader.
  static void renderScreenQuad(IDirectLightPass& pass, quillo::gl::Shader* shader);
  // The views of the six cube faces from `position`, +x, -x, +y, -y, +z, -z ("lightViewMat[i]").
  static std::array<glm::mat4, 6> cubeFaceViewMatrices(const glm::vec3& position);

  // The pixels of the light target the light's draw must cover: null for all of them, empty when
  // its reach misses the view (or it has no light), else the screen box of its sphere of reach.
  static std::optional<PixelRect> lightingBounds(const LightingArguments& arguments, const ILightComponent& component);

  // Lights of one kind drawn by one program with one shadow map array (or none) share a draw;
  // a replacing shader and the virtual cube (six face views of the light's own) draw alone.
  std::optional<LightDrawKey> getDrawKey(const LightingArguments& arguments, const ILightComponent& component) override;
  void renderLightingTogether(const LightingArguments& arguments, std::span<ILightComponent* const> components) override;

protected:
  PointBasedLight() = default;

  // Perspective shadow camera at the light, looking down its -z axis: aspect 1, the component's
  // near plane and the far plane of shadowFarPlane (stored as the component's shadow far plane).
  static void placeShadowCamera(ILightComponent& component, ILightScene& scene, float verticalFov);
  // "NoShadows" or the override, unshadowed; or the map's variant, shadowed. The override replaces
  // the chosen variant. Several lights (of one draw key) are drawn at once within the union of
  // their bounds; the first light's map and variant serve all of them.
  void renderPointBased(const LightingArguments& arguments, ILightComponent& component);
  void renderPointBased(const LightingArguments& arguments, std::span<ILightComponent* const> components);
  static void renderWithoutShadows(const LightingArguments& arguments, std::span<ILightComponent* const> components,
                                   quillo::gl::Shader* shader);
  static void renderWithShadows(const LightingArguments& arguments, std::span<ILightComponent* const> components,
                                quillo::gl::Shader* shader);
  // The program of the light's variant: the area-light library's for area lights.
  static quillo::gl::Shader* lightingShader(const LightingArguments& arguments, std::int32_t lightType,
                                            const std::string& variant);
};

}  // namespace pryden
