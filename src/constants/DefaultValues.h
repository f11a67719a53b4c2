#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "base/data/Identifier.h"
#include "base/data/Uuid.h"
#include "scenemodel/RenderTargetId.h"

namespace pryden::shared {
struct MaterialAssignmentSettings;
}

// Process-wide starting values shared by the REST endpoints, the render side and the application.
// The ids and numbers are constants, valid before any other start-up code runs; the objects are
// made on first use and live until exit.
namespace pryden::defaults {

// No id; what a failed id parse yields.
inline constexpr quillo::data::Identifier invalidId = quillo::data::invalidIdentifier;
// The id of a record not yet assigned one; the REST record endpoints refuse it as a record id.
inline constexpr quillo::data::Identifier nullId = quillo::data::nullIdentifier;
// No scene.
inline const quillo::data::Uuid nilSceneId = quillo::data::nilUuid();

// Lights are drawn with this assignment (its default projection camera included).
const shared::MaterialAssignmentSettings& defaultMaterialAssignment();

// The texture projection of an unprojected surface: identity rotation, zero position, identity matrix.
struct ProjectionTransform {
  glm::mat3 rotation{1.0f};
  glm::vec3 position{0.0f};
  glm::mat4 matrix{1.0f};
};
inline constexpr ProjectionTransform identityProjectionTransform{};

// What a scene renders when it names no targets of its own: the beauty pass alone.
const std::vector<shared::RenderTargetId>& defaultRenderTargets();

inline constexpr glm::vec3 unitX{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 unitY{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 unitZ{0.0f, 0.0f, 1.0f};

inline constexpr std::string_view applicationName = "KALVO";
// GL_R3_G3_B2: the pool keys store a texture's format as its distance from this value.
inline constexpr std::uint32_t lowestTextureFormat = 10768;
inline constexpr std::string_view analyticsEventNamespacePrefix = "custom.kalvo.analytics.";

// The id of this process, taken once at start.
std::uint32_t processId();

// Development title ids the analytics service may be pointed at. They are a deployment setting
// (KALVO_ANALYTICS_DEV_TITLE_ID at configure time), not part of the source; empty when unset.
const std::vector<std::string>& developmentTitleIds();

}  // namespace pryden::defaults
