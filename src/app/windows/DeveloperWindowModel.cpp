/*
 * Computes what the developer window shows, without drawing anything. FrameTimingStats keeps state
 * between calls: update stores a frame's figures, and lines formats whatever was stored last, so
 * skipping updates freezes the display. The other functions work from their arguments alone,
 * turning settings, indices and sizes into texts, visibility flags or values bounded for a
 * control.
 */
#include "app/windows/DeveloperWindowModel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "settings/SettingsManager.h"

namespace pryden {

bool isDeveloperUiEnabled(const SettingsManager& settings) {
  const bool isDebugContext = settings.getInt("DebugContext", 0) == 1;
  // Outside a debug context "EnableDebugUi" is not even read, so it cannot turn the interface on
  // by itself. Inside one it defaults to true and can only turn the interface off.
  return isDebugContext && settings.getBool("EnableDebugUi", isDebugContext);
}

double millisecondsOf(std::uint64_t nanoseconds) { return static_cast<double>(nanoseconds / 1000) * 0.001; }

void FrameTimingStats::update(const FrameInfo& frame, std::uint64_t uiNanoseconds, bool isUpdating) {
  if (!isUpdating) {
    return;
  }
  m_frame = frame;
  // Replaces the whole map, so passes missing from this frame disappear. "ui" has to be set
  // afterwards or this assignment would drop it.
  m_passTimes = frame.passTimings;
  m_passTimes["ui"] = uiNanoseconds;
}

std::uint64_t FrameTimingStats::totalGpuNanoseconds() const {
  std::uint64_t total = 0;
  for (const auto& [name, time] : m_passTimes) {
    total += time;
  }
  return total;
}

// Rebuilds the stored lines on each call and returns a reference to them, so a caller that needs
// the texts beyond the next call must copy them.
const std::vector<std::string>& FrameTimingStats::lines() {
  const std::uint64_t total = totalGpuNanoseconds();
  m_lines.clear();
  m_lines.push_back(fmt::format("{:.3f} ms CPU + GPU Total", millisecondsOf(m_frame.gpuTime + total)));
  m_lines.push_back(fmt::format("{:.3f} ms GPU Total", millisecondsOf(total)));
  m_lines.push_back(fmt::format("{:.3f} ms CPU Swap-Latency", millisecondsOf(m_frame.gpuTime)));
  m_sorted.assign(m_passTimes.begin(), m_passTimes.end());
  // The map delivers passes in name order and the sort is stable, so passes with equal times stay
  // alphabetical and do not swap places between frames.
  std::stable_sort(m_sorted.begin(), m_sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [name, time] : m_sorted) {
    // Passes of 3000000 ns and 1000000 ns give shares of 75.00 and 25.00. A total of zero gives 0
    // instead of a division by zero.
    const double share = total > 0 ? static_cast<double>(time) / static_cast<double>(total) * 100.0 : 0.0;
    // Converted directly, without the cut to whole microseconds used for the totals: 1999 ns reads
    // 0.002 ms here but 0.001 ms there.
    m_lines.push_back(fmt::format("({:03.02f}%) {:03.03f} ms {}", share, static_cast<double>(time) * 0.000001, name));
  }
  return m_lines;
}

// Gives five lines, or eight while a frame sequence is enabled.
std::vector<std::string> developerInfoLines(const DeveloperInfoInputs& in) {
  std::vector<std::string> lines = {
      fmt::format("Window: [{}, {}]", in.windowWidth, in.windowHeight),
      fmt::format("Framebuffer: [{}, {}]", in.framebufferWidth, in.framebufferHeight),
      fmt::format("Requested: [{}, {}], Depth: {}-bit, Profile: {}", in.requestedWidth, in.requestedHeight, in.imageBpp,
                  in.outputColorProfile),
      fmt::format("Current Scene: {} [{}]", in.sceneName, in.sceneIdText),
      fmt::format("Opaque Rendered: {} Culled: {}", in.opaqueRendered, in.opaqueCulled)};
  if (in.isFrameSequenceEnabled) {
    lines.push_back("Sequence Rendering:");
    lines.push_back(fmt::format("From / To / Steps: [{}, {}, {}]", in.frameStart, in.frameEnd, in.frameSteps));
    lines.push_back(fmt::format("Absolute / Relative Frame: [{}, {}]", in.absoluteFrame, in.relativeFrame));
  }
  return lines;
}

std::optional<const char*> renderModeName(std::int32_t renderMode) {
  if (renderMode < 0 || renderMode >= static_cast<std::int32_t>(renderModeNames.size())) {
    return std::nullopt;
  }
  return renderModeNames[static_cast<std::size_t>(renderMode)];
}

// An unnamed mode returns early with every flag still false. Mode 2 with framebuffer 0 of 3 shows
// the framebuffer and channel combos; mode 4 shows the export combo alone.
RenderModeSection renderModeSection(std::int32_t renderMode, std::int32_t selectedTexture,
                                    std::size_t liveTextureCount, std::int32_t framebufferIndex,
                                    std::size_t framebufferNameCount) {
  RenderModeSection section;
  const auto name = renderModeName(renderMode);
  if (!name) {
    return section;
  }
  section.isShown = true;
  // ImGui derives the header's identity from the part starting at "###", so its open or closed
  // state survives a change of mode name.
  section.headerLabel = std::string(*name) + "###dev_render_mode";
  section.hasTextureCacheView = renderMode == 0;
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // number.
  section.hasTextureDetails =
      renderMode == 0 && selectedTexture >= 0 && static_cast<std::size_t>(selectedTexture) < liveTextureCount;
  section.hasFramebufferCombo = renderMode == 2;
  section.hasExportCombo = renderMode == 4;
  section.hasChannelCombos = renderMode != 4 && framebufferIndex >= 0 &&
                             static_cast<std::size_t>(framebufferIndex) < framebufferNameCount;
  return section;
}

std::string imageInfoLine(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t channels,
                          std::int32_t bitsPerPixel) {
  std::string line = fmt::format("[ w: {}, h: {}", width, height);
  if (depth != 0) {
    line += fmt::format(" d: {}", depth);
  }
  return line + fmt::format(" #channels: {} bpp: {}]", channels, bitsPerPixel);
}

std::string colorSpaceToString(std::int32_t colorSpace) {
  switch (colorSpace) {
    case 0:
      return "SRC Profile";
    case 1:
      return "Linear";
    case 2:
      return "sRGB";
    case 3:
      return "Custom Profile";
    default:
      return "";
  }
}

std::int32_t gracePeriodSeconds(std::int32_t milliseconds) {
  // Halves round away from zero: 1499 gives 1, 1500 gives 2.
  return static_cast<std::int32_t>(std::lround(static_cast<double>(milliseconds) / 1000.0));
}

// Items are faces shifted by one, so face -1 is item 0 and face 5 is item 6. Clamping first keeps
// the result a valid index into omniFaceItems: face 9 also gives item 6.
std::int32_t omniFaceItem(std::int32_t face) { return std::clamp(face, -1, 5) + 1; }
std::int32_t omniFaceOfItem(std::int32_t item) { return std::clamp(item, 0, 6) - 1; }

std::int32_t clampDebugRay(std::int32_t ray, std::int32_t rayCount) {
  // A negative count would hand std::clamp an upper bound below its lower one, which is undefined
  // behaviour. With 4 rays, 9 becomes 3 and -5 becomes -1.
  if (rayCount <= 0) {
    return -1;
  }
  return std::clamp(ray, -1, rayCount - 1);
}

}  // namespace pryden
