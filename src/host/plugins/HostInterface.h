#pragma once

#include "host/services/HostFacts.h"

namespace kvhost {

// From this API version on the host no longer shares its OpenGL contexts with a plug-in's.
inline constexpr Int32 kApiVersionWithoutSharedContexts = 24000;

// The record a host hands a plug-in module with the first entry action (p3): the version of the
// interface the host speaks (its API version, at the head of the record), first, then the host's
// version number. The module's kit refuses a record whose interface version is below the SDK version
// the module was built against. The host keeps the record alive while the module is loaded.
struct HostInterface {
  Int32 version = kHostInterfaceVersion;
  Int32 hostVersion = kHostVersionNumber;

  // Whether a host of this API version shares its views' OpenGL contexts (below 24000).
  bool sharesGlContexts() const { return version < kApiVersionWithoutSharedContexts; }
};

}  // namespace kvhost
