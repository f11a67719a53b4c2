#pragma once

#include "host/values/HostTypes.h"

// The plug-in ids of the test module, shared by the module and the tests that drive it.
namespace kvhost::test {

inline constexpr Int32 kModuleCommand = 1090001;
inline constexpr Int32 kModuleTimer = 1090002;
inline constexpr Int32 kModuleTag = 1090003;
inline constexpr Int32 kModuleEvent = 1090009;
// Video posts: one that fills the RGBA buffer (8 bits) with a gradient at the INNER close (red
// 255 * y / (h - 1) down the rows, green 255 * x / (w - 1) across, blue 0, alpha 255) and allocates a
// depth buffer (100, 0) of 32 bits holding the row number; one that answers ASSETMISSING (2) at
// RENDER's open.
inline constexpr Int32 kModuleGradientPost = 1090004;
inline constexpr Int32 kModuleFailingPost = 1090005;
// A scene hook that clears a view with a context to kModuleClearColor (RGBA bytes) when it is drawn
// with the present flag.
inline constexpr Int32 kModuleClearHook = 1090006;
inline constexpr UChar kModuleClearColor[4] = {64, 128, 191, 255};

}  // namespace kvhost::test
