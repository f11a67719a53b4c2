#pragma once

#include "host/values/HostTypes.h"

namespace pryden {

// The ids the plug-in registers its parts under with the host (the host's numbers for them).
inline constexpr kvhost::Int32 kRendererVideoPostId = 2734592;  // also the application-data id of object ids
inline constexpr kvhost::Int32 kPrydenMaterialId = 2734593;
inline constexpr kvhost::Int32 kLightTagId = 2734594;
inline constexpr kvhost::Int32 kCameraTagId = 2734595;
inline constexpr kvhost::Int32 kPolygonObjectTagId = 2734596;
inline constexpr kvhost::Int32 kSceneHookId = 2736791;
inline constexpr kvhost::Int32 kOpenDashboardCommandId = 2751202;
// The dashboard's settings object: its object type, and the sub-container of a document's data
// that keeps its values.
inline constexpr kvhost::Int32 kDashboardSettingsObjectId = 2751203;
inline constexpr kvhost::Int32 kVolumeObjectId = 2753266;

}  // namespace pryden
