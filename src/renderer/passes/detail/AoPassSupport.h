#pragma once

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class BufferedRenderTarget;

namespace ao_detail {

// Binds the target, sets the viewport to its size (the AO passes draw at their own size, also at
// half resolution) and clears colour and depth to 0.
void beginTarget(BufferedRenderTarget& target);

// The record's defaults, for a frame without render settings.
const shared::RenderSettings& defaultRenderSettings();

}  // namespace ao_detail
}  // namespace pryden
