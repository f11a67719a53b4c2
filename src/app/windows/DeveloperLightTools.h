#pragma once

// What the developer window's light and shadow buttons do to the light selected in the Lights
// window, and the lookup of that selection. Main thread only, between frames.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

namespace pryden {

class LightComponent;

// The renderer's switch of a debug define of its light shaders (which rebuilds them).
class IDebugDefineToggle {
public:
  virtual ~IDebugDefineToggle() = default;
  virtual void toggleDebugDefines(const std::string& defineName) = 0;
};

inline constexpr const char* cascadeClipDefine = "PRYD_DEBUG_CASCADED_SHADOW_CLIP";
inline constexpr const char* shadowIntensityDefine = "PRYD_DEBUG_SHADOW_INTENSITY";

// The entry at the selected position of a scene map taken in iteration order, or empty: nothing
// is selected for an empty name list or a negative index, and nothing is found without a scene
// (an empty map) or for an index past its end.
template <typename T>
std::shared_ptr<T> selectedEntry(std::int32_t selected, std::size_t nameCount,
                                 const std::vector<std::shared_ptr<T>>& entriesInOrder) {
  if (nameCount == 0 || selected < 0 || static_cast<std::size_t>(selected) >= entriesInOrder.size()) {
    return nullptr;
  }
  return entriesInOrder[static_cast<std::size_t>(selected)];
}

void toggleCascadeRangesDebug(LightComponent* light);
void toggleCascadeUpdates(LightComponent* light);
void toggleSnapShadowTexels(LightComponent* light);
void toggleShrinkCascades(LightComponent* light);
// Flips the light's shadow filter; returns the line for the standard output,
// "Shadow Filter is now: linear" or "... nearest", or nothing without a light.
std::optional<std::string> toggleShadowFilter(LightComponent* light);
// Clears the influence flag of every light of the scene, sets it on the selected one, then
// toggles the shadow-intensity define (also without a scene or selection).
void debugShadowInfluence(const std::vector<std::shared_ptr<LightComponent>>& sceneLights, LightComponent* selected,
                          IDebugDefineToggle& defines);
// "Apply Shadow Texel to Light".
void applyShadowTexelDebug(LightComponent* light, std::int32_t debugShadowTexels);

// The Lights window's shadow controls for a light's shadow map.
struct ShadowViewControls {
  std::vector<std::string> cascadeItems;  // "0" .. for a map of more than one buffer
  bool hasCascadeView = false;            // "Switch to view" onto the chosen cascade
  bool hasSpotView = false;               // "Switch to view" onto a spot light's shadow camera
};
ShadowViewControls shadowViewControls(std::int32_t bufferCount, bool isCascadedMap, std::int32_t lightType);

// What "Switch to view" gives the engine's view camera.
struct CameraMatrices {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
};
// Onto a cascade: the shadow camera's view with the projection stored for the chosen cascade
// (nothing for a cascade the map does not hold); onto a spot light: the shadow camera's view and
// projection; nothing where the controls offer no view.
std::optional<CameraMatrices> shadowViewMatrices(const ShadowViewControls& controls, const glm::mat4& shadowView,
                                                 const glm::mat4& shadowProjection,
                                                 const std::vector<glm::mat4>& cascadeProjections,
                                                 std::int32_t cascade);

// "Scene: %s#Lights: %d" and its two siblings; the name "<unknown>" without a scene.
std::string listWindowHeader(const char* kind, const std::optional<std::string>& sceneName, std::size_t nameCount);
inline constexpr const char* lookupErrorText = "ERROR occured";
// "[%d] Position: (%f, %f, %f)".
std::string instancePositionLine(std::int32_t index, float x, float y, float z);
// "Vertices: v\nIndices: i\nTriangles: t\n".
std::string sceneSummaryText(std::uint64_t vertices, std::uint64_t indices, std::uint64_t triangles);

}  // namespace pryden
