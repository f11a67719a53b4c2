#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {

// The host's data type codes of a variant value (GeData::GetType) and of a container entry
// (BaseContainer::GetType, 0 when the entry is missing). Codes of custom data types are their type
// ids (from 1000000 on).
inline constexpr Int32 kDataNone = 0;
inline constexpr Int32 kDataVoid = 14;
inline constexpr Int32 kDataInt32 = 15;
inline constexpr Int32 kDataFloat = 19;
inline constexpr Int32 kDataTime = 22;
inline constexpr Int32 kDataVector = 23;
inline constexpr Int32 kDataMatrix = 25;
inline constexpr Int32 kDataInt64 = 26;
inline constexpr Int32 kDataByteArray = 128;
inline constexpr Int32 kDataString = 130;
inline constexpr Int32 kDataFilename = 131;
inline constexpr Int32 kDataContainer = 132;
inline constexpr Int32 kDataLink = 133;
inline constexpr Int32 kDataMarker = 256;
inline constexpr Int32 kDataMissingPlugin = 257;
inline constexpr Int32 kDataUuid = 258;
inline constexpr Int32 kDataCustom = 1000000;
inline constexpr Int32 kDataEnd = 1000001;

// Custom data types this layer knows.
inline constexpr Int32 kCustomGradient = 1000481;
inline constexpr Int32 kCustomSpline = 1009060;
inline constexpr Int32 kCustomColorProfile = 200000266;

}  // namespace kvhost
