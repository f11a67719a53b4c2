#pragma once

#include "host/values/HostTypes.h"

namespace pryden {

// Container ids of the plug-in's volume object (kVolumeObjectId): what its description shows, what
// its drawing, its handles and its upgrader read and write, and what the volume parser reads.
inline constexpr kvhost::Int32 kVolumeFormatVersion = 1005;  // int: the layout the container is in
inline constexpr kvhost::Int32 kVolumeCurrentFormat = 3;     // the layout this plug-in writes
inline constexpr kvhost::Int32 kVolumeType = 1010;           // int: 1 two media, 2 box
inline constexpr kvhost::Int32 kVolumeOrientation = 10000;   // 0 to 5, see C4dHelper::axisRotation
inline constexpr kvhost::Int32 kVolumeBoxScattering = 10010;      // float
inline constexpr kvhost::Int32 kVolumeBoxPhase = 10015;           // float
inline constexpr kvhost::Int32 kVolumeTransitionRange = 111001;  // float
inline constexpr kvhost::Int32 kVolumeScatteringA = 112001;      // float
inline constexpr kvhost::Int32 kVolumePhaseA = 112002;           // float
inline constexpr kvhost::Int32 kVolumeClipA = 112003;            // bool
inline constexpr kvhost::Int32 kVolumeClipRangeA = 112004;       // float
inline constexpr kvhost::Int32 kVolumeScatteringB = 113001;
inline constexpr kvhost::Int32 kVolumePhaseB = 113002;
inline constexpr kvhost::Int32 kVolumeClipB = 113003;
inline constexpr kvhost::Int32 kVolumeClipRangeB = 113004;
inline constexpr kvhost::Int32 kVolumeSwapMedia = 113100;  // button: swaps the scattering and phase of A and B
inline constexpr kvhost::Int32 kVolumeBoxSize = 121001;    // vector

// Noise, enabled by kVolumeNoise.
inline constexpr kvhost::Int32 kVolumeNoise = 20001;                // bool
inline constexpr kvhost::Int32 kVolumeNoiseReference = 20002;       // link, shown for space 2
inline constexpr kvhost::Int32 kVolumeNoiseSpace = 20003;           // int
inline constexpr kvhost::Int32 kVolumeGradientEnabled = 20004;      // bool
inline constexpr kvhost::Int32 kVolumeGradient = 20005;             // curve (custom data 1009060)
inline constexpr kvhost::Int32 kVolumeOctaves = 20010;              // float
inline constexpr kvhost::Int32 kVolumeLacunarity = 20015;           // float
inline constexpr kvhost::Int32 kVolumePersistence = 20020;          // float
inline constexpr kvhost::Int32 kVolumeNoiseScale = 20025;           // float
inline constexpr kvhost::Int32 kVolumeAnimationSpeed = 20030;       // float
inline constexpr kvhost::Int32 kVolumeTimePeriod = 20035;           // float
inline constexpr kvhost::Int32 kVolumeMovementVector = 20040;       // vector
inline constexpr kvhost::Int32 kVolumeMovementSpace = 20041;        // int
inline constexpr kvhost::Int32 kVolumeMovementReference = 20042;    // link, shown for space 2
inline constexpr kvhost::Int32 kVolumeMovementSpeed = 20045;        // float
inline constexpr kvhost::Int32 kVolumeLowClip = 20050;              // float
inline constexpr kvhost::Int32 kVolumeHighClip = 20055;             // float
inline constexpr kvhost::Int32 kVolumeBrightness = 20060;           // float
inline constexpr kvhost::Int32 kVolumeContrast = 20065;             // float

// Description groups: kVolumeGroupMain holds the shape, the noise and one group per volume type.
inline constexpr kvhost::Int32 kVolumeGroupMain = 1000;
inline constexpr kvhost::Int32 kVolumeGroupShape = 1001;
inline constexpr kvhost::Int32 kVolumeGroupNoise = 1002;
inline constexpr kvhost::Int32 kVolumeGroupTwoMedia = 1100;
inline constexpr kvhost::Int32 kVolumeGroupBox = 1200;

}  // namespace pryden
