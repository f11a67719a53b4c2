#pragma once

#include "renderer/passes/AmbientOcclusionPassSelector.h"

namespace pryden {

class IRenderResourceView;
class IRenderResultProducer;

// The creator the renderer gives its AO pass selector: the hemisphere pass, GTAO V1 (mode 2),
// GTAO V2 (mode 3) and the neural-network pass (mode 4) on the G-buffer. Both arguments must
// outlive the passes;
// `previousDepth` is the renderer's "PrevFrameDepth" (may be null).
AoPassCreator makeAmbientOcclusionPassCreator(IRenderResultProducer& gbuffer, const IRenderResourceView* previousDepth);

}  // namespace pryden
