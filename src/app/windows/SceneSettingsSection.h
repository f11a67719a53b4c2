#pragma once

// The developer window's controls over the active scene's records, section by section, and which
// ambient-occlusion controls the scene section shows for a mode. The tables hold each control's
// label, kind, range and the field it edits; the drawing goes through them in order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/windows/SceneRecordEditor.h"

namespace pryden::shared {
struct SceneSettings;
}

namespace pryden {

struct AmbientOcclusionControls {
  bool hasModeSelection = false;   // the mode names an item of "SSAO-Version" (0 to 3)
  bool hasSsaoControls = false;    // "Kernel-Version", "Noise-Version" (mode 1)
  bool hasGtaoControls = false;    // half resolution, radius limit, steps, peels, layers, filtering (mode 2)
  bool hasFilterPassSlider = false;  // mode 2 while temporal filtering is off
};

AmbientOcclusionControls ambientOcclusionControls(std::int32_t mode, bool isTemporalFiltering);

// "Show SSAO Buffer": the buffer's position in the debug-buffer registry, -1 when it is not there
// (the buffer view then shows no selection).
inline std::int32_t ssaoBufferSelection(std::int32_t registryIndex) { return registryIndex < 0 ? -1 : registryIndex; }

// Viewport section: "X" and "Y" of "Overscan %".
std::span<const RenderSettingsControl> overscanControls();
// Motion Blur section: "Toggle MotionBlur".
const RenderSettingsControl& motionBlurToggle();
// Volumetrics section, "Render-Settings".
std::span<const RenderSettingsControl> volumetricsControls();

// Scene section, one table per collapsing header.
std::span<const RenderSettingsControl> antiAliasingControls();
std::span<const RenderSettingsControl> displacementControls();
std::span<const RenderSettingsControl> bloomControls();
std::span<const RenderSettingsControl> tonemappingControls();
std::span<const RenderSettingsControl> colorCorrectionControls();
// "DOF": "Enable DOF", then the camera's two fields, then "Number of Samples".
const RenderSettingsControl& depthOfFieldToggle();
std::span<const CameraControl> depthOfFieldCameraControls();
const RenderSettingsControl& depthOfFieldSamples();
std::span<const RenderSettingsControl> environmentControls();
std::span<const RenderSettingsControl> reflectionControls();

// "SSAO", around the registry's debug switches: the first three shown always ("Enable SSAO" with
// "Compare SSAO" on its line, then after "Use World-Space Shader" the version, radius and power).
const RenderSettingsControl& ambientOcclusionToggle();
std::span<const RenderSettingsControl> ambientOcclusionCommonControls();
// Mode 2, after "Half-Res": radius limit, sample steps, peels, layers, temporal filtering.
std::span<const RenderSettingsControl> groundTruthControls();
// Mode 2 while temporal filtering is clear.
const RenderSettingsControl& filterPassesControl();

// "Background Object": the texture projection of the scene's background material, read-only;
// empty while the scene has no background object (the header is then not shown).
std::optional<std::vector<std::string>> backgroundObjectLines(const shared::SceneSettings& settings);

}  // namespace pryden
