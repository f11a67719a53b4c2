/*
 * Defines the scene settings' controls as constant tables, each entry tying a label, a kind and
 * limits to one field of the render settings or the camera. Small builder functions fill the
 * entries, and the functions at the end hand the tables out as spans and references. The entries
 * hold no record, only a function that finds the field in whichever record it is given, so one
 * table serves every scene. Beside the tables, ambientOcclusionControls works out which occlusion
 * groups apply to a mode, and backgroundObjectLines writes the background object's settings as
 * plain text.
 */
#include "app/windows/SceneSettingsSection.h"

#include <array>

#include <fmt/format.h>

#include "scenemodel/SceneSettings.h"

namespace pryden {

namespace {

using shared::CameraSettings;
using shared::RenderSettings;
using Kind = RecordControlKind;

// The builders' callers name the record type explicitly, because it cannot be deduced from a
// lambda. Once it is named, the lambda converts to the plain function pointer the control stores,
// which works only while the lambda captures nothing.
template <typename Record>
constexpr RecordControl<Record> checkbox(const char* label, bool& (*field)(Record&)) {
  return {.label = label, .kind = Kind::Checkbox, .flag = field};
}

// The control stores a span, not a copy, so the item array must outlive it. The number of items is
// also the limit in acceptedValue: with 3 items, 0 to 2 are taken and 3 is refused.
template <typename Record>
constexpr RecordControl<Record> combo(const char* label, std::int32_t& (*field)(Record&),
                                      std::span<const char* const> items) {
  return {.label = label, .kind = Kind::Combo, .integer = field, .items = items};
}

// Both ends belong to the range. They are kept as floats, which hold whole numbers exactly up to
// 16777216, so larger limits could shift when acceptedValue converts them back.
template <typename Record>
constexpr RecordControl<Record> integerSlider(const char* label, std::int32_t& (*field)(Record&), std::int32_t lowest,
                                              std::int32_t highest) {
  return {.label = label,
          .kind = Kind::IntegerSlider,
          .integer = field,
          .lowest = static_cast<float>(lowest),
          .highest = static_cast<float>(highest)};
}

// Values beyond either end are clamped, not refused; only a number that is not finite is turned
// down.
template <typename Record>
constexpr RecordControl<Record> floatSlider(const char* label, float& (*field)(Record&), float lowest, float highest) {
  return {.label = label, .kind = Kind::FloatSlider, .number = field, .lowest = lowest, .highest = highest};
}

// Sets no limits: lowest and highest stay 0 and acceptedValue does not read them for this kind, so
// it takes any 32-bit integer, negative ones included.
template <typename Record>
constexpr RecordControl<Record> integerInput(const char* label, std::int32_t& (*field)(Record&), float step,
                                             float fastStep) {
  return {.label = label, .kind = Kind::IntegerInput, .integer = field, .step = step, .fastStep = fastStep};
}

// The field itself is signed; acceptedValue raises negative numbers to 0, so stepping down from 0
// stores 0 again and queues nothing. There is no upper limit.
template <typename Record>
constexpr RecordControl<Record> unsignedInput(const char* label, std::int32_t& (*field)(Record&), float step,
                                              float fastStep = 0.0f) {
  return {.label = label, .kind = Kind::UnsignedInput, .integer = field, .step = step, .fastStep = fastStep};
}

// Takes any finite number, negative ones included. Leaving out both steps gives a field without
// step buttons.
template <typename Record>
constexpr RecordControl<Record> floatInput(const char* label, float& (*field)(Record&), float step = 0.0f,
                                           float fastStep = 0.0f) {
  return {.label = label, .kind = Kind::FloatInput, .number = field, .step = step, .fastStep = fastStep};
}

// In these four lists the position of a name is the number stored in the record, so "FXAAv3.11"
// stores 2. Reordering or inserting names would change what existing records mean; a new name
// belongs at the end.
constexpr std::array<const char*, 3> fxaaModes = {"None", "FXAAv2", "FXAAv3.11"};
constexpr std::array<const char*, 4> tonemapModes = {"Linear", "Exponential", "Reinhard", "Filmic"};
constexpr std::array<const char*, 4> colorProfiles = {"Default", "sRGB", "Linear", "Custom Gamma"};
// Positions 1 and 2 are also written out as numbers in ambientOcclusionControls, and its upper
// bound of 3 is the last position here, so a change to this list has to be carried over there.
constexpr std::array<const char*, 4> occlusionModes = {"Disabled", "SSAO", "GTAO_V1", "GTAO_V2"};

// Each slider writes one component, so moving X leaves Y as the newest record has it.
const std::array overscan = {
    integerSlider<RenderSettings>("X", [](RenderSettings& r) -> std::int32_t& { return r.viewport.overscanPercent.x; },
                                  0, 100),
    integerSlider<RenderSettings>("Y", [](RenderSettings& r) -> std::int32_t& { return r.viewport.overscanPercent.y; },
                                  0, 100),
};

const RenderSettingsControl motionBlur =
    checkbox<RenderSettings>("Toggle MotionBlur", [](RenderSettings& r) -> bool& { return r.motionBlurEnabled; });

// The three froxel sliders share one vector field but are edited one component at a time. The
// limits hold for values the user enters, not for what a scene brings along: a scene with 2 groups
// shows 2 until the slider is moved. The blend factor stops at 0.999 and so never reaches 1 from
// here, and the density scale cannot be set to 0.
const std::array volumetrics = {
    checkbox<RenderSettings>("Activate Volumetrics", [](RenderSettings& r) -> bool& { return r.volumetricsEnabled; }),
    integerSlider<RenderSettings>(
        "Froxel Groups X", [](RenderSettings& r) -> std::int32_t& { return r.volumetricsResolution.x; }, 4, 64),
    integerSlider<RenderSettings>(
        "Froxel Groups Y", [](RenderSettings& r) -> std::int32_t& { return r.volumetricsResolution.y; }, 4, 64),
    integerSlider<RenderSettings>(
        "Froxel Groups Z", [](RenderSettings& r) -> std::int32_t& { return r.volumetricsResolution.z; }, 4, 64),
    integerSlider<RenderSettings>(
        "Threads per Dimension", [](RenderSettings& r) -> std::int32_t& { return r.volumetricsResolutionScale; }, 1,
        32),
    floatSlider<RenderSettings>(
        "Temporal Blend Factor", [](RenderSettings& r) -> float& { return r.temporalBlendFactor; }, 0.0f, 0.999f),
    floatSlider<RenderSettings>(
        "Temporal Jitter Radius", [](RenderSettings& r) -> float& { return r.temporalJitterRadius; }, 0.0f, 1.0f),
    floatSlider<RenderSettings>("Media Density Scale", [](RenderSettings& r) -> float& { return r.densityScale; },
                                0.1f, 5.0f),
};

// The sample count is independent of the checkbox above it: it can be edited while multi-frame
// sampling is off, and keeps its value when the checkbox changes. It moves in steps of 1 and can
// go down to 0.
const std::array antiAliasing = {
    combo<RenderSettings>("FXAA Mode", [](RenderSettings& r) -> std::int32_t& { return r.antiAliasingMode; },
                          fxaaModes),
    checkbox<RenderSettings>("Enable Multi-Frame Sampling",
                             [](RenderSettings& r) -> bool& { return r.superSamplingEnabled; }),
    unsignedInput<RenderSettings>("Multi-Frame Sample Count",
                                  [](RenderSettings& r) -> std::int32_t& { return r.superSamplingPasses; }, 1.0f),
};

// "Limit Steps" and "Max Steps" are separate fields; switching the limit off does not clear the
// number.
const std::array displacement = {
    checkbox<RenderSettings>("Enable Displacements", [](RenderSettings& r) -> bool& { return r.displacementEnabled; }),
    checkbox<RenderSettings>("Limit Steps", [](RenderSettings& r) -> bool& { return r.limitSteps; }),
    unsignedInput<RenderSettings>("Max Steps", [](RenderSettings& r) -> std::int32_t& { return r.maxSteps; }, 1.0f),
};

// The entries labelled "Outer Radius" and "Inner Radius" write the bloom weight fields, so look
// for those names when following a value into the renderer.
const std::array bloom = {
    checkbox<RenderSettings>("Enable Bloom", [](RenderSettings& r) -> bool& { return r.bloomEnabled; }),
    checkbox<RenderSettings>("Firefly Reduction", [](RenderSettings& r) -> bool& { return r.fireflyReduction; }),
    floatInput<RenderSettings>("Intensity", [](RenderSettings& r) -> float& { return r.bloomIntensity; }, 0.05f, 0.1f),
    floatInput<RenderSettings>("Outer Radius", [](RenderSettings& r) -> float& { return r.bloomOuterWeight; }, 0.05f,
                               0.1f),
    floatInput<RenderSettings>("Inner Radius", [](RenderSettings& r) -> float& { return r.bloomInnerWeight; }, 0.05f,
                               0.1f),
};

// The mode combo stores a position in tonemapModes, "Filmic" being 3. White point, black point and
// exposure are checked one by one for being finite, never against each other.
const std::array tonemapping = {
    checkbox<RenderSettings>("Enable Tonemapping", [](RenderSettings& r) -> bool& { return r.tonemappingEnabled; }),
    combo<RenderSettings>("Tonemap Mode", [](RenderSettings& r) -> std::int32_t& { return r.tonemappingMode; },
                          tonemapModes),
    floatInput<RenderSettings>("White Point", [](RenderSettings& r) -> float& { return r.whitePoint; }, 0.05f, 0.1f),
    floatInput<RenderSettings>("Black Point", [](RenderSettings& r) -> float& { return r.blackPoint; }, 0.05f, 0.1f),
    floatInput<RenderSettings>("Exposure", [](RenderSettings& r) -> float& { return r.tonemappingExposure; }, 0.05f,
                               0.1f),
    checkbox<RenderSettings>("Use HSV", [](RenderSettings& r) -> bool& { return r.useHsv; }),
};

// Besides the correction values, this group carries the output profile, the gamma and the channel
// views. The gamma is a field of its own: picking another profile in the combo leaves it
// unchanged, and editing it does not select "Custom Gamma".
const std::array colorCorrection = {
    checkbox<RenderSettings>("Toggle Color Correction",
                             [](RenderSettings& r) -> bool& { return r.colorCorrectionEnabled; }),
    floatInput<RenderSettings>("CC::Blend Factor",
                               [](RenderSettings& r) -> float& { return r.colorCorrectionBlendFactor; }, 0.01f, 0.1f),
    floatInput<RenderSettings>("Saturation", [](RenderSettings& r) -> float& { return r.colorCorrectionSaturation; },
                               0.01f, 0.1f),
    floatInput<RenderSettings>("Brightness", [](RenderSettings& r) -> float& { return r.colorCorrectionBrightness; },
                               0.01f, 0.1f),
    floatInput<RenderSettings>("contrast", [](RenderSettings& r) -> float& { return r.colorCorrectionContrast; },
                               0.01f, 0.1f),
    combo<RenderSettings>("Output Color Profile",
                          [](RenderSettings& r) -> std::int32_t& { return r.outputColorProfile; }, colorProfiles),
    floatInput<RenderSettings>("Gamma value", [](RenderSettings& r) -> float& { return r.outputGamma; }, 0.01f, 0.1f),
    checkbox<RenderSettings>("View Red Channel", [](RenderSettings& r) -> bool& { return r.viewRed; }),
    checkbox<RenderSettings>("View Green Channel", [](RenderSettings& r) -> bool& { return r.viewGreen; }),
    checkbox<RenderSettings>("View Blue Channel", [](RenderSettings& r) -> bool& { return r.viewBlue; }),
    checkbox<RenderSettings>("View Invert", [](RenderSettings& r) -> bool& { return r.viewInvert; }),
};

// Depth of field is spread over two records: the toggle and the sample count are render settings,
// while f-stops and focus distance belong to the camera. An array holds one control type, hence
// the three separate constants.
const RenderSettingsControl dofToggle =
    checkbox<RenderSettings>("Enable DOF", [](RenderSettings& r) -> bool& { return r.depthOfFieldEnabled; });
// The CameraSettings type makes SceneRecordEditor::change pick its camera overload, so these edits
// go out through updateCamera.
const std::array dofCamera = {
    floatInput<CameraSettings>("fstops", [](CameraSettings& c) -> float& { return c.fStops; }, 0.25f, 0.5f),
    floatInput<CameraSettings>("focus distance", [](CameraSettings& c) -> float& { return c.focusDistance; }, 1.0f,
                               10.0f),
};
const RenderSettingsControl dofSamples = unsignedInput<RenderSettings>(
    "Number of Samples", [](RenderSettings& r) -> std::int32_t& { return r.depthOfFieldSamples; }, 1.0f, 5.0f);

// "Enable" writes replaceBackground; the blur factor keeps its value whichever way that is set.
const std::array environment = {
    checkbox<RenderSettings>("Enable", [](RenderSettings& r) -> bool& { return r.replaceBackground; }),
    floatInput<RenderSettings>("Blur Factor", [](RenderSettings& r) -> float& { return r.backgroundBlurFactor; },
                               0.01f, 0.1f),
};

// Both iteration counts bottom out at 0. Only the first has a fast step, 100; the binary one falls
// back to the default of 0. The fade starts and ends are independent inputs, so moving a start
// does not push its end along.
const std::array reflection = {
    unsignedInput<RenderSettings>("Iterations", [](RenderSettings& r) -> std::int32_t& { return r.reflectionIterations; },
                                  1.0f, 100.0f),
    unsignedInput<RenderSettings>("Binary Iterations",
                                  [](RenderSettings& r) -> std::int32_t& { return r.reflectionBinarySteps; }, 1.0f),
    floatInput<RenderSettings>("PixelStride", [](RenderSettings& r) -> float& { return r.reflectionStride; }, 0.01f,
                               1.0f),
    floatInput<RenderSettings>("jitterFactor", [](RenderSettings& r) -> float& { return r.reflectionJitterFactor; },
                               0.01f, 1.0f),
    floatInput<RenderSettings>("ScreenEdgeFadeStart", [](RenderSettings& r) -> float& { return r.screenEdgeFadeStart; },
                               0.01f, 1.0f),
    floatInput<RenderSettings>("ScreenEdgeFadeEnd", [](RenderSettings& r) -> float& { return r.screenEdgeFadeEnd; },
                               0.01f, 1.0f),
    floatInput<RenderSettings>("TravelFadeStart", [](RenderSettings& r) -> float& { return r.travelFadeStart; }, 0.01f,
                               1.0f),
    floatInput<RenderSettings>("TravelFadeEnd", [](RenderSettings& r) -> float& { return r.travelFadeEnd; }, 0.01f,
                               1.0f),
};

// This flag is separate from the mode, whose item 0 is also called "Disabled": switching the flag
// off keeps the chosen mode, and ambientOcclusionControls looks at the mode alone.
const RenderSettingsControl occlusionToggle = checkbox<RenderSettings>(
    "Enable SSAO##enable_ssao", [](RenderSettings& r) -> bool& { return r.ambientOcclusionEnabled; });
// Radius and power pass no steps, so they are typed in without step buttons.
const std::array occlusionCommon = {
    combo<RenderSettings>("SSAO-Version", [](RenderSettings& r) -> std::int32_t& { return r.ambientOcclusionMode; },
                          occlusionModes),
    floatInput<RenderSettings>("Radius##SSAO_Radius", [](RenderSettings& r) -> float& { return r.ambientOcclusionRadius; }),
    floatInput<RenderSettings>("Power##SSAO_Power", [](RenderSettings& r) -> float& { return r.ambientOcclusionPower; }),
};
// The depth layers are clamped to 1 to 16, so 0 becomes 1, whereas the sample steps are a plain
// integer input without limits. The peel switches do not alter the layer count.
const std::array groundTruth = {
    floatInput<RenderSettings>("Radius-Limit##SSAO_RadiusLimit", [](RenderSettings& r) -> float& { return r.radiusLimit; }),
    integerInput<RenderSettings>("SampleSteps##SSAO_SampleSteps",
                                 [](RenderSettings& r) -> std::int32_t& { return r.horizonSearchSteps; }, 1.0f, 100.0f),
    checkbox<RenderSettings>("Peel-Enabled", [](RenderSettings& r) -> bool& { return r.depthPeelsEnabled; }),
    checkbox<RenderSettings>("Peel-Backfaces", [](RenderSettings& r) -> bool& { return r.backfacePeelsEnabled; }),
    integerSlider<RenderSettings>("AO Depth-Layers", [](RenderSettings& r) -> std::int32_t& { return r.depthLayers; },
                                  1, 16),
    checkbox<RenderSettings>("Temporal-Filtering", [](RenderSettings& r) -> bool& { return r.temporalFilterForLive; }),
};
// Kept out of groundTruth because it has a narrower condition: ambientOcclusionControls asks for
// it only while temporal filtering is off.
const RenderSettingsControl filterPasses = integerSlider<RenderSettings>(
    "Filter Passes per Frame", [](RenderSettings& r) -> std::int32_t& { return r.filterPasses; }, 1, 6);

}  // namespace

// Mode 2 without temporal filtering sets the selection, GTAO and filter pass flags; with
// filtering, the last one drops out. Mode 3 sets the selection flag alone, and a mode outside 0 to
// 3, such as 7, leaves all four false.
AmbientOcclusionControls ambientOcclusionControls(std::int32_t mode, bool isTemporalFiltering) {
  AmbientOcclusionControls controls;
  controls.hasModeSelection = mode >= 0 && mode <= 3;
  controls.hasSsaoControls = mode == 1;
  controls.hasGtaoControls = mode == 2;
  controls.hasFilterPassSlider = mode == 2 && !isTemporalFiltering;
  return controls;
}

// The spans and references returned from here on point at this file's constants, so they stay
// valid after the call. SceneRecordEditor relies on such lifetimes, since its queued edits refer
// back to the control.
std::span<const RenderSettingsControl> overscanControls() { return overscan; }
const RenderSettingsControl& motionBlurToggle() { return motionBlur; }
std::span<const RenderSettingsControl> volumetricsControls() { return volumetrics; }
std::span<const RenderSettingsControl> antiAliasingControls() { return antiAliasing; }
std::span<const RenderSettingsControl> displacementControls() { return displacement; }
std::span<const RenderSettingsControl> bloomControls() { return bloom; }
std::span<const RenderSettingsControl> tonemappingControls() { return tonemapping; }
std::span<const RenderSettingsControl> colorCorrectionControls() { return colorCorrection; }
const RenderSettingsControl& depthOfFieldToggle() { return dofToggle; }
// Returns CameraControl entries, so a caller cannot draw them in one loop over
// RenderSettingsControl spans.
std::span<const CameraControl> depthOfFieldCameraControls() { return dofCamera; }
const RenderSettingsControl& depthOfFieldSamples() { return dofSamples; }
std::span<const RenderSettingsControl> environmentControls() { return environment; }
std::span<const RenderSettingsControl> reflectionControls() { return reflection; }
const RenderSettingsControl& ambientOcclusionToggle() { return occlusionToggle; }
std::span<const RenderSettingsControl> ambientOcclusionCommonControls() { return occlusionCommon; }
std::span<const RenderSettingsControl> groundTruthControls() { return groundTruth; }
const RenderSettingsControl& filterPassesControl() { return filterPasses; }

// An empty optional means there is no background object, which callers can tell apart from a list
// of lines. With one, there are always five lines, in a fixed order.
std::optional<std::vector<std::string>> backgroundObjectLines(const shared::SceneSettings& settings) {
  if (!settings.hasBackgroundObject) {
    return std::nullopt;
  }
  const auto& projection = settings.backgroundMaterial;
  // Switches are written as 1 or 0 and numbers with two decimals, so 0.256 reads 0.26. The strings
  // are complete copies and do not depend on the settings afterwards.
  return std::vector<std::string>{
      fmt::format("Tile Enabled: {}", projection.TileEnabled ? 1 : 0),
      fmt::format("Seamless: {}", projection.SeamlessRepeat ? 1 : 0),
      fmt::format("Offset: [{:.2f}, {:.2f}]", projection.OffsetU, projection.OffsetV),
      fmt::format("Tiles: [{:.2f}, {:.2f}]", projection.TilingU, projection.TilingV),
      fmt::format("Repetitions: [{:.2f}, {:.2f}]", projection.RepeatU, projection.RepeatV),
  };
}

}  // namespace pryden
