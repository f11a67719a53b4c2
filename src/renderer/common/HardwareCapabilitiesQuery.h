#pragma once

#include "settings/HardwareCapabilities.h"

namespace pryden {

// The limits the current context reports, for the renderer to register at its start: per axis the
// compute work-group count and size, the work-group invocations, and the fragment and combined
// texture image units. A query the GL refuses (it writes nothing) keeps the field's default.
// Render thread only.
HardwareCapabilities queryHardwareCapabilities();

}  // namespace pryden
