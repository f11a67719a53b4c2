#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {
class BaseContainer;
class ColorProfile;
class RenderData;
}  // namespace kvhost

// How the renderer must deliver a final render's or a material preview's image, from the host's
// colour settings. Any thread (final renders and previews run on their own).
namespace pryden {

// The renderer video post's own colour setting (in its container) and the render-target code of an
// output render.
inline constexpr kvhost::Int32 kVideoPostOutputColor = 1041;
inline constexpr kvhost::Int32 kRenderTargetRenderOutput = 4;

// Which of the host's default profiles a profile is, by its description text: 1 the default sRGB or
// sGray profile (gamma-encoded), 2 the default linear RGB or linear grey one, 0 any other (also one
// with a default profile's colours but another description).
inline constexpr kvhost::Int32 kProfileOther = 0;
inline constexpr kvhost::Int32 kProfileGamma = 1;
inline constexpr kvhost::Int32 kProfileLinear = 2;

// The render settings' "OutputColorProfile" (0 unknown, 1, 2, 3) and "ApplyPreviewGamma".
struct OutputColorMode {
  kvhost::Int32 mode = 0;
  bool applyPreviewGamma = false;
  bool operator==(const OutputColorMode&) const = default;
};

// The host's default profiles' description texts are read once, on the first call of either
// function, whichever thread makes it; both classify only against the filled texts.
kvhost::Int32 colorProfileKind(const kvhost::ColorProfile& profile);

// From the render data's colour profile (28507), its document's colour switch (2102), the video
// post's colour setting (1041 in `videoPost`, 0 when missing or without container) and the multipass
// state; `targetCode` is the described scene's render target (none counts as no output render).
// (0, false) without render data or with an unreadable profile.
[[nodiscard]] OutputColorMode resolveOutputColorMode(const kvhost::RenderData* renderData,
                                                     const kvhost::BaseContainer* videoPost,
                                                     const kvhost::Int32* targetCode);

// The render data's multipass switch (its boolean 5202); false without render data.
bool isMultiPassEnabled(const kvhost::RenderData* renderData);
// True when the image needs 32 bits per channel: multipass on, or 5038 read as a non-zero integer.
bool needsFloatOutput(const kvhost::RenderData* renderData);

}  // namespace pryden
