#pragma once

// One light of a scene: kind, emission, attenuation and clipping, spot and area shape, shadows,
// volumetric lighting and extinction, and a subsurface scale. Plain copyable value.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "base/data/Identifier.h"
#include "scenemodel/Object.h"

namespace pryden::shared {

struct Light : Object {
  // Light kinds; any other value builds no light model.
  static constexpr std::int32_t typePoint = 0;
  static constexpr std::int32_t typeSpot = 1;
  static constexpr std::int32_t typeDirectional = 2;
  static constexpr std::int32_t typeArea = 3;
  static constexpr std::int32_t typeNone = 65535;
  static constexpr std::int32_t shadowNone = 0;

  struct Source {
    glm::vec3 color{0.0f};
    float intensity = 0.0f;
    bool oneSided = false;
    bool photometricModeEnabled = false;
    float customAttenuation = 1.0f;
    float attenuationMultiplier = 1.0f;
    bool diffuseEnabled = true;
    bool specularEnabled = true;
    std::int32_t falloffType = 0;
    glm::vec2 falloff{0.0f};
    bool clipNearEnabled = false;
    glm::vec2 clipNearRange{0.0f};
    bool clipFarEnabled = false;
    glm::vec2 clipFarRange{0.0f};
    bool operator==(const Source&) const = default;
  };
  struct Point {
    bool operator==(const Point&) const = default;
  };
  struct Spot {
    float outerAngle = 0.0f;
    float innerAngle = 0.0f;
    bool operator==(const Spot&) const = default;
  };
  struct Directional {
    bool operator==(const Directional&) const = default;
  };
  struct Area {
    glm::vec3 size{100.0f};
    std::int32_t shape = 1;
    bool showSurface = true;
    bool operator==(const Area&) const = default;
  };
  struct ShadowMap {
    bool useDefaultSize = false;
    std::int32_t sizePx = 1024;
    std::int32_t sizeOverride = -1;
    std::int32_t sizeReference = -1;
    bool operator==(const ShadowMap&) const = default;
  };
  struct Cascades {
    std::int32_t count = 4;
    float logSplitWeight = 1.0f;
    bool operator==(const Cascades&) const = default;
  };
  struct Shadow {
    std::int32_t type = shadowNone;  // travels as the top-level "ShadowType"
    bool automaticShadowRangeEnabled = false;
    float customShadowRange = 0.0f;
    float sampleRadius = 0.0f;
    float absoluteBias = 0.0f;
    float slopeBias = 0.0f;
    std::int32_t softShadowMode = 0;
    glm::vec3 color{0.0f};
    ShadowMap shadowMap;
    Cascades cascades;
    bool operator==(const Shadow&) const = default;
  };
  struct Volumetrics {
    bool castVolumetricLight = true;
    bool castObjectShadows = false;
    bool applyShadowColor = true;
    bool extinctionEnabled = false;
    float extinctionShadowRange = 3000.0f;
    glm::ivec3 resolution{16, 16, 32};
    std::int32_t resolutionScale = 8;
    bool operator==(const Volumetrics&) const = default;
  };
  struct Subsurface {
    float scale = 1.0f;
    bool operator==(const Subsurface&) const = default;
  };

  explicit Light(quillo::data::Identifier lightId);

  // Skips the id, the host path and the stored hash, and every group the light's type, shadow type
  // or extinction switch leaves unused.
  std::uint64_t computeHash() const;

  bool operator==(const Light& other) const;

  bool enabled = true;
  std::uint64_t hash = 0;  // content hash, recomputed by the repository on upsert
  std::string name;        // UTF-8
  std::string hostPath;    // UTF-8
  glm::mat4 viewMatrix{1.0f};
  std::int32_t type = typeNone;
  Source source;
  Point point;
  Spot spot;
  Directional directional;
  Area area;
  Shadow shadow;
  Volumetrics volumetrics;
  Subsurface subsurface;
};

// The developer view's labels: "Point", "Spot", "Directional", "Area", otherwise "???".
std::string_view lightTypeLabel(std::int32_t type);
// "None", "Hard", ... "Exponential Shadowmaps"; unknown values read "None".
std::string_view shadowTypeLabel(std::int32_t shadowType);
// 1 "Percentage-Closer-Soft-Shadows", every other value "Multi-View-Rendering".
std::string_view softShadowModeLabel(std::int32_t mode);

}  // namespace pryden::shared
