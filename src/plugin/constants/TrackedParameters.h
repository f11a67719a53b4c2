#pragma once

#include <array>
#include <cstddef>

#include "plugin/constants/LiveParams.h"

namespace pryden {

// The eighteen live-mode options of the dashboard, one process-wide object each, built when the
// library loads. Ids are those of the dashboard settings object's container.
struct TrackedLiveParameters {
  // What a live update sends, one switch per kind of document change (1 off, 3 also while dragging).
  LiveUpdateParam objectMoves{3, 20000};
  LiveUpdateParam camera{3, 20010};                 // parse flag 0x8
  LiveUpdateParam cameraMoveExtras{1, 20011};       // 0x10: lights and instances during camera moves
  LiveUpdateParam lights{3, 20020};                 // 0x20
  LiveUpdateParam volumes{3, 20025};                // 0x40
  LiveUpdateParam materials{3, 20030};              // 0x80
  LiveUpdateParam shaderImages{3, 20031};           // 0x100: cached shader images made again
  LiveUpdateParam meshes{3, 20040};                 // 0x3C00
  LiveUpdateParam instances{3, 20050};              // 0x4000
  TrackedRenderSettingsParam renderSettings{3, 20060};  // 0x4
  // The live render size.
  LiveResolutionParam resolutionMode;               // 30010
  TrackedParam<double, FloatParam> resolutionFactor{1.0, 30020};
  TrackedParam<kvhost::Int32, Int32Param> fixedWidth{1280, 30030};
  TrackedParam<kvhost::Int32, Int32Param> fixedHeight{720, 30040};
  // The render settings' "TemporalBlendFactor" and "EnableLiveModeBlendFrames" (non-zero) in live mode.
  TrackedParam<double, FloatParam> temporalBlendFactor{0.0, 50000};
  TrackedParam<kvhost::Int32, Int32Param> blendFrames{1, 50010};
  // A performance trace of every final-render frame.
  BoolParam traceFinalRenderFrames{false, 40010};
  // The window of the engine inside the plug-in shown (IEngineWindowSwitch follows it).
  BoolAliasParam showEngineWindow;

  TrackedLiveParameters();
  TrackedLiveParameters(const TrackedLiveParameters&) = delete;
  TrackedLiveParameters& operator=(const TrackedLiveParameters&) = delete;
};

// The process-wide objects.
TrackedLiveParameters& trackedLive();

inline constexpr std::size_t kTrackedParameterCount = 18;
// The objects in the order the dashboard writes their defaults and loads their values: 20000,
// 20010, 20011, 20020, 20025, 20030, 20031, 20040, 20050, 20060, 30010, 30020, 30030, 30040, 50000,
// 50010, 40010, 40020.
const std::array<IParam*, kTrackedParameterCount>& trackedParameters();

// Every value and previous value back to its initial value, as a newly loaded plug-in has them
// (nothing is told).
void resetTrackedParameters();

}  // namespace pryden
