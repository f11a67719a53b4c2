#pragma once

#include "host/values/HostTypes.h"

namespace pryden {

// Container ids of the plug-in's volume object (kVolumeObjectId) that its drawing, its handles and
// the volume parser read and write.
inline constexpr kvhost::Int32 kVolumeOrientation = 10000;       // 0 to 5, see C4dHelper::axisRotation
inline constexpr kvhost::Int32 kVolumeTransitionRange = 111001;  // float
inline constexpr kvhost::Int32 kVolumeClipA = 112003;            // bool
inline constexpr kvhost::Int32 kVolumeClipRangeA = 112004;       // float
inline constexpr kvhost::Int32 kVolumeClipB = 113003;
inline constexpr kvhost::Int32 kVolumeClipRangeB = 113004;
inline constexpr kvhost::Int32 kVolumeBoxSize = 121001;  // vector

}  // namespace pryden
