#pragma once

#include "renderer/passes/AmbientOcclusionPassSelector.h"

namespace pryden {

class IRenderResourceView;
class IRenderResultProducer;

// The creator the renderer gives its AO pass selector: the hemisphere pass, GTAO V1 (mode 2) and
// GTAO V2 (mode 3) on the G-buffer; none for the neural-network pass, which this build does not
// have (the selector falls back to the hemisphere pass). Both arguments must outlive the passes;
// `previousDepth` is the renderer's "PrevFrameDepth" (may be null).
AoPassCreator makeAmbientOcclusionPassCreator(IRenderResultProducer& gbuffer, const IRenderResourceView* previousDepth);

}  // namespace pryden
