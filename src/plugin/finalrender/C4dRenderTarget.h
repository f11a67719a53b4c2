#pragma once

#include <cstdint>
#include <map>

#include "host/values/HostTypes.h"

namespace pryden {

// The kinds of host render the plug-in watches and stops.
enum class C4dRenderTarget : std::int32_t {
  EditorViewport = 0,
  RenderOutput = 1,  // the picture viewer's render
  MaterialPreview = 2,
};

// The host's running-check kind of each target (CheckIsRunning): 2, 3 and 5.
extern const std::map<C4dRenderTarget, kvhost::Int32> renderRunningChecks;
// The host's stop flag of each target (StopRendering's second argument): 2, 8 and 4.
extern const std::map<C4dRenderTarget, kvhost::Int32> renderAbortFlags;

}  // namespace pryden
