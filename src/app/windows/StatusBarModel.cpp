/*
 * Turns one frame's gathered readings into the list of texts the status bar draws. The function
 * keeps no state and works only from its input struct, so the bar changes as soon as the inputs
 * do. Segments are appended in drawing order, and one whose condition fails is left out rather
 * than pushed empty, so later ones move up.
 */
#include "app/windows/StatusBarModel.h"

#include <fmt/format.h>

#include "engine/GpuMemoryMonitor.h"

namespace pryden {

namespace {

// Without an active scene there is no output size to report, so the framebuffer's size stands in
// and no overscan part is added.
std::string resolutionText(const StatusBarInputs& in) {
  if (!in.hasActiveScene) {
    return fmt::format("{} x {}", in.framebufferWidth, in.framebufferHeight);
  }
  std::string text = fmt::format("{} x {}", in.outputWidth, in.outputHeight);
  if (in.isOverscanned) {
    // A cube render draws six faces of the framebuffer's size, not the overscanned one.
    text += in.isSphericalCamera ? fmt::format(" (6x {} x {})", in.framebufferWidth, in.framebufferHeight)
                                 : fmt::format(" ({} x {})", in.overscannedWidth, in.overscannedHeight);
  }
  return text;
}

}  // namespace

std::vector<StatusBarSegment> statusBarSegments(const StatusBarInputs& in) {
  std::vector<StatusBarSegment> segments;
  segments.push_back({resolutionText(in)});
  if (in.renderMode == 2) {
    const float rate = in.frameRateEstimate;
    // A rate of 0 is shown as 0.000 ms instead of dividing by it; a rate of 50 gives 20.000 ms.
    // Render modes other than 2 and 3 get no timing segment.
    const double milliseconds = rate > 0.0f ? 1000.0 / rate : 0.0;
    segments.push_back({fmt::format("{:.3f} ms ({:.1f} FPS)", milliseconds, rate)});
  } else if (in.renderMode == 3) {
    segments.push_back({fmt::format("Rendertime: {:.3f} s", in.renderTime)});
  }
  if (in.isVSyncEnabled) {
    segments.push_back({"V-Sync"});
  }
  if (in.samplingCount > 1) {
    segments.push_back({fmt::format("{} x Sampling", in.samplingCount)});
  }
  segments.push_back({in.gpuName});
  if (!in.videoMemoryText.empty()) {
    segments.push_back({"VRAM: " + in.videoMemoryText + " Used: " + formatMemorySize(in.usedVideoMemory, true) +
                        " (Peak: " + formatMemorySize(in.peakVideoMemory, true) + ")"});
  }
  if (in.isNetworkReceiver) {
    // Port 0 counts as an error even while listening is reported.
    if (in.isNetworkListening && in.port != 0) {
      segments.push_back({fmt::format("Port: {}", in.port)});
    } else {
      segments.push_back({fmt::format("Connection Error on Port {}", in.port), true});
    }
  }
  if (in.hasOpenGlErrors) {
    if (in.isDeveloperUiEnabled) {
      segments.push_back({"!!! OpenGL Errors !!!", true});
    } else {
      segments.push_back({statusWarningIcon, true, true});
    }
  }
  if (in.isOutOfVideoMemory) {
    segments.push_back({"GPU ran out of VRAM", true});
  }
  return segments;
}

}  // namespace pryden
