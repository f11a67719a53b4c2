#pragma once

#include "host/values/HostTypes.h"

namespace pryden {

// The plug-in's preference page (plug-in id) and the sub-container of the host's world
// preferences that holds its values (the same number).
inline constexpr kvhost::Int32 kPreferencePageId = 2739621;

// The preferences, by the ids of their entries in that sub-container and of the page's parameters.
inline constexpr kvhost::Int32 kPrefNetworkPort = 11001;           // integer: the standalone program's REST port
inline constexpr kvhost::Int32 kPrefLiveUpdateInterval = 11002;    // integer: milliseconds between live updates
inline constexpr kvhost::Int32 kPrefStandalonePath = 11003;        // file name: the standalone program
inline constexpr kvhost::Int32 kPrefAutoStartStandalone = 11004;   // on/off
inline constexpr kvhost::Int32 kPrefCloseStandaloneOnExit = 11005; // on/off
inline constexpr kvhost::Int32 kPrefAutoUpdateCheck = 11101;       // on/off
inline constexpr kvhost::Int32 kPrefUpdateCheckInterval = 11102;   // choice 0 to 3
inline constexpr kvhost::Int32 kPrefLastUpdateCheck = 11103;       // text: a date and time
inline constexpr kvhost::Int32 kPrefUpdateChannel = 11104;         // choice
inline constexpr kvhost::Int32 kPrefMaterialPreviewSize = 11201;   // choice 1 to 4
inline constexpr kvhost::Int32 kPrefShaderRenderThreads = 11202;   // integer
inline constexpr kvhost::Int32 kPrefClearSceneBeforeFinalRender = 11301;  // on/off
inline constexpr kvhost::Int32 kPrefAlternateShaderBake = 11302;   // on/off
inline constexpr kvhost::Int32 kPrefShowLiveStatistics = 11304;    // on/off
inline constexpr kvhost::Int32 kPrefAnalytics = 11401;             // on/off
inline constexpr kvhost::Int32 kPrefRendererSelection = 90010;     // 0 embedded engine, 1 standalone program

}  // namespace pryden
