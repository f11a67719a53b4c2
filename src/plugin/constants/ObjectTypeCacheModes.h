#pragma once

#include <algorithm>
#include <array>

#include "host/values/HostTypes.h"

namespace pryden {

// The host generator types that stamp every kind of change into the parse's change checksum, where
// other objects above a polygon object stamp their matrix changes only. They are the keys of the
// host object-type table, whose parameter ids come with live mode's document copy.
inline constexpr std::array<kvhost::Int32, 8> kCacheModeObjectTypes{1018544, 1007455, 5125, 1011010,
                                                                    5107,    5117,    5118, 5142};

constexpr bool isCacheModeObjectType(kvhost::Int32 type) {
  return std::find(kCacheModeObjectTypes.begin(), kCacheModeObjectTypes.end(), type) != kCacheModeObjectTypes.end();
}

}  // namespace pryden
