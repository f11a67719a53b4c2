#pragma once

// The logic of the developer window: when it is shown, its frame-timing figures, its information
// texts, which controls the render-mode section offers, the cache lines and the bounded debug-ray
// control. The ImGui drawing over it only binds controls to settings fields.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings/FrameInfo.h"

namespace pryden {

class SettingsManager;

// "DebugContext" equal to 1 and "EnableDebugUi" (whose default is that same comparison) set; the
// same rule shows the main menu's "Developer" menu.
bool isDeveloperUiEnabled(const SettingsManager& settings);

// The frame-timing figures. While updating they follow every frame; while not, they stay exactly
// as they were last taken.
class FrameTimingStats {
public:
  // The frame's record, with "ui" set to the interface's GPU time of the previous frame.
  void update(const FrameInfo& frame, std::uint64_t uiNanoseconds, bool isUpdating);

  // "%.3f ms CPU + GPU Total", "%.3f ms GPU Total", "%.3f ms CPU Swap-Latency", then one line per
  // pass, slowest first: "(%03.02f%%) %03.03f ms %s".
  const std::vector<std::string>& lines();

  std::uint64_t totalGpuNanoseconds() const;
  const std::map<std::string, std::uint64_t>& passTimes() const { return m_passTimes; }

private:
  FrameInfo m_frame;
  std::map<std::string, std::uint64_t> m_passTimes;
  std::vector<std::pair<std::string, std::uint64_t>> m_sorted;  // reused from frame to frame
  std::vector<std::string> m_lines;
};

// Whole microseconds first, as the figures were always shown: 1999 ns reads 0.001 ms.
double millisecondsOf(std::uint64_t nanoseconds);

struct DeveloperInfoInputs {
  std::int32_t windowWidth = 0;
  std::int32_t windowHeight = 0;
  std::int32_t framebufferWidth = 0;
  std::int32_t framebufferHeight = 0;
  std::int32_t requestedWidth = 0;
  std::int32_t requestedHeight = 0;
  std::int32_t imageBpp = 0;
  std::int32_t outputColorProfile = 0;
  std::string sceneName;
  std::string sceneIdText = "None";
  std::int32_t opaqueRendered = 0;
  std::int32_t opaqueCulled = 0;
  bool isFrameSequenceEnabled = false;
  std::int32_t frameStart = 0;
  std::int32_t frameEnd = 0;
  std::int32_t frameSteps = 0;
  std::int32_t absoluteFrame = 0;
  std::int32_t relativeFrame = 0;
};

std::vector<std::string> developerInfoLines(const DeveloperInfoInputs& inputs);

// The five render modes' names; empty for a mode the section cannot name (it is then skipped).
std::optional<const char*> renderModeName(std::int32_t renderMode);
inline constexpr std::array<const char*, 5> renderModeNames = {"TextureCache", "RenderForward", "RenderDeferred",
                                                               "RenderResult", "RenderMultiPassExport"};

// Which controls the render-mode section shows in a frame.
struct RenderModeSection {
  bool isShown = false;            // the mode has a name
  std::string headerLabel;         // the mode's name with the fixed identity "###dev_render_mode"
  bool hasTextureCacheView = false;
  bool hasTextureDetails = false;  // the selected texture index names a live texture
  bool hasFramebufferCombo = false;
  bool hasExportCombo = false;
  bool hasChannelCombos = false;   // the selected debug buffer exists and the mode is not 4
};

RenderModeSection renderModeSection(std::int32_t renderMode, std::int32_t selectedTexture,
                                    std::size_t liveTextureCount, std::int32_t framebufferIndex,
                                    std::size_t framebufferNameCount);

// "[ w: 64, h: 32 d: 4 #channels: 4 bpp: 32]" (" d: " only for a depth other than 0).
std::string imageInfoLine(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t channels,
                          std::int32_t bitsPerPixel);
// 0 "SRC Profile", 1 "Linear", 2 "sRGB", 3 "Custom Profile", anything else empty.
std::string colorSpaceToString(std::int32_t colorSpace);

// The grace period as the slider shows it: milliseconds to the nearest whole second. The window
// writes the period back only when the developer moves the slider, so opening the section never
// turns 1500 ms into 2000 ms.
std::int32_t gracePeriodSeconds(std::int32_t milliseconds);

// "Debug Omni 3D Texture Face": the combo item of a face (-1 "None" .. 5 "Back (+Z)") and back.
inline constexpr std::array<const char*, 7> omniFaceItems = {"None",        "Left (-X)",  "Right (+X)", "Top (+Y)",
                                                             "Bottom (-Y)", "Front (-Z)", "Back (+Z)"};
std::int32_t omniFaceItem(std::int32_t face);
std::int32_t omniFaceOfItem(std::int32_t item);

// The active debug ray kept within [-1, count - 1]; the ray controls are hidden while the map
// reports no rays (count <= 0), so an out-of-range index never reaches the extinction map.
std::int32_t clampDebugRay(std::int32_t ray, std::int32_t rayCount);
inline bool hasDebugRayControls(std::int32_t rayCount) { return rayCount > 0; }

}  // namespace pryden
