#pragma once

#include "renderer/targets/IRenderToTextureObject.h"

namespace pryden {

// A light's volumetric shadow (extinction) map. Owned by its light component; render thread only.
// Building and binding the map come with the volumetrics.
class IExtinctionmap : public IRenderToTextureObject {};

}  // namespace pryden
