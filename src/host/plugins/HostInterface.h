#pragma once

#include "host/services/HostFacts.h"

namespace kvhost {

// The record a host hands a plug-in module with the first entry action (p3): the version of the
// interface the host speaks, first, then the host's version number. The module's kit refuses a
// record whose interface version is below the SDK version the module was built against. The host
// keeps the record alive while the module is loaded.
struct HostInterface {
  Int32 version = kHostInterfaceVersion;
  Int32 hostVersion = kHostVersionNumber;
};

}  // namespace kvhost
