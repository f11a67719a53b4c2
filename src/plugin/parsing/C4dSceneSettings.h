#pragma once

#include <cstdint>

namespace pryden::shared {
struct SceneSettings;
}

namespace pryden {

class SceneParseIO;

// Fills the scene-wide settings of a new description before its document is parsed: the render
// target (1 material preview, 2 editor viewport, 3 live mode, 4 render output), the source tool
// ("c4d", the host's version as major = version / 1000 and minor = the rest), and with a source
// document in the IO its colour mode, the scene name and the background colour (linear, by that
// colour mode) and opacity of the renderer's video-post settings. Without those settings the WARNING
// "Unable to get render-settings for parsing background settings", and the colour and opacity keep
// their defaults. The parse's thread.
void initializeC4d(const SceneParseIO& io, shared::SceneSettings& settings, std::int32_t renderTarget);

// A texture tag's projection (1004) as the renderer's: 0 → 2, 1 → 3, 2 → 6, 3 → 4, 4 → 7, 5 → 8,
// 7 → 10, 8 → 9, any other (UVW mapping 6 among them) → 1.
std::int32_t textureProjection(std::int32_t hostProjection);

}  // namespace pryden
