#pragma once

#include "host/values/HostTypes.h"

// The plug-in ids of the test module, shared by the module and the tests that drive it.
namespace kvhost::test {

inline constexpr Int32 kModuleCommand = 1090001;
inline constexpr Int32 kModuleTimer = 1090002;
inline constexpr Int32 kModuleTag = 1090003;
inline constexpr Int32 kModuleEvent = 1090009;

}  // namespace kvhost::test
