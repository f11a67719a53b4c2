/*
 * Flips debug and shadow options on a light and builds the data and texts that the light windows
 * display. The functions that change a light accept a null one and then leave the light step out.
 * For the shadow view, shadowViewControls first decides which kind of view a map offers, and
 * shadowViewMatrices takes that result to pick the matrices. The remaining functions only format
 * text.
 */
#include "app/windows/DeveloperLightTools.h"

#include <algorithm>

#include <fmt/format.h>

#include "renderer/scene/LightComponent.h"

namespace pryden {

void toggleCascadeRangesDebug(LightComponent* light) {
  if (light) {
    light->setDebugCascadeRanges(!light->isDebuggingCascadeRanges());
  }
}

void toggleCascadeUpdates(LightComponent* light) {
  if (light) {
    light->setCascadeUpdates(!light->hasCascadeUpdates());
  }
}

void toggleSnapShadowTexels(LightComponent* light) {
  if (light) {
    light->setSnapShadowTexelsToWorld(!light->isSnappingShadowTexelsToWorld());
  }
}

void toggleShrinkCascades(LightComponent* light) {
  if (light) {
    light->setShrinkCascadesToWorld(!light->isShrinkingCascadesToWorld());
  }
}

std::optional<std::string> toggleShadowFilter(LightComponent* light) {
  if (!light) {
    return std::nullopt;
  }
  light->setShadowFilterLinear(!light->isShadowFilterLinear());
  // Read back from the light after the change, so the text names the new state.
  return std::string("Shadow Filter is now: ") + (light->isShadowFilterLinear() ? "linear" : "nearest");
}

void debugShadowInfluence(const std::vector<std::shared_ptr<LightComponent>>& sceneLights, LightComponent* selected,
                          IDebugDefineToggle& defines) {
  // Clearing comes before setting because the selected light is normally in this list too, and the
  // loop would otherwise wipe its flag. Null entries are skipped.
  for (const auto& light : sceneLights) {
    if (light) {
      light->setDebugShadowInfluence(false);
    }
  }
  if (selected) {
    selected->setDebugShadowInfluence(true);
  }
  defines.toggleDebugDefines(shadowIntensityDefine);
}

void applyShadowTexelDebug(LightComponent* light, std::int32_t debugShadowTexels) {
  if (light) {
    light->setDebugShadowTexels(debugShadowTexels);
  }
}

// Cascade and spot views exclude each other: more than one buffer can give only the cascade view,
// anything else only the spot view. A map with several buffers that is not cascaded still gets its
// items, but no view.
ShadowViewControls shadowViewControls(std::int32_t bufferCount, bool isCascadedMap, std::int32_t lightType) {
  ShadowViewControls controls;
  if (bufferCount > 1) {
    // At most eight items: 4 buffers give "0" to "3", 12 buffers give "0" to "7".
    for (std::int32_t i = 0; i < std::min(bufferCount, 8); ++i) {
      controls.cascadeItems.push_back(std::to_string(i));
    }
    controls.hasCascadeView = isCascadedMap;
  } else {
    controls.hasSpotView = lightType == 1;
  }
  return controls;
}

std::optional<CameraMatrices> shadowViewMatrices(const ShadowViewControls& controls, const glm::mat4& shadowView,
                                                 const glm::mat4& shadowProjection,
                                                 const std::vector<glm::mat4>& cascadeProjections,
                                                 std::int32_t cascade) {
  if (controls.hasCascadeView) {
    // With 3 projections, cascades 0 to 2 are accepted, while -1 and 3 yield nothing.
    if (cascade < 0 || static_cast<std::size_t>(cascade) >= cascadeProjections.size()) {
      return std::nullopt;
    }
    return CameraMatrices{shadowView, cascadeProjections[static_cast<std::size_t>(cascade)]};
  }
  if (controls.hasSpotView) {
    return CameraMatrices{shadowView, shadowProjection};
  }
  return std::nullopt;
}

std::string listWindowHeader(const char* kind, const std::optional<std::string>& sceneName, std::size_t nameCount) {
  return fmt::format("Scene: {}#{}: {}", sceneName ? *sceneName : std::string("<unknown>"), kind, nameCount);
}

// Six decimals per coordinate: index 2 at (1.5, 0, -3) reads "[2] Position: (1.500000, 0.000000,
// -3.000000)".
std::string instancePositionLine(std::int32_t index, float x, float y, float z) {
  return fmt::format("[{}] Position: ({:f}, {:f}, {:f})", index, x, y, z);
}

std::string sceneSummaryText(std::uint64_t vertices, std::uint64_t indices, std::uint64_t triangles) {
  return fmt::format("Vertices: {}\nIndices: {}\nTriangles: {}\n", vertices, indices, triangles);
}

}  // namespace pryden
