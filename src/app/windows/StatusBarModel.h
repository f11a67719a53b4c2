#pragma once

// The texts of the status bar along the bottom of the window, one segment each, in the order they
// are drawn (every segment after the first behind a vertical separator).

#include <cstdint>
#include <string>
#include <vector>

namespace pryden {

// What the status bar reads, gathered every frame by the user-interface controller.
struct StatusBarInputs {
  bool hasActiveScene = false;
  // The active scene's output size, and its overscanned size when the overscan adds pixels.
  std::int32_t outputWidth = 0;
  std::int32_t outputHeight = 0;
  bool isOverscanned = false;
  std::int32_t overscannedWidth = 0;
  std::int32_t overscannedHeight = 0;
  bool isSphericalCamera = false;
  std::int32_t framebufferWidth = 0;
  std::int32_t framebufferHeight = 0;

  std::int32_t renderMode = 2;
  float frameRateEstimate = 0.0f;  // frames per second, the UI library's estimate
  float renderTime = 0.0f;         // seconds of the last requested render (render mode 3)
  std::int32_t samplingCount = 1;
  bool isVSyncEnabled = false;

  std::string gpuName;
  // Empty while the total video memory is unknown: the memory segment is left out then.
  std::string videoMemoryText;
  double usedVideoMemory = 0.0;  // bytes, dedicated plus shared
  double peakVideoMemory = 0.0;

  bool isNetworkReceiver = false;
  // Read every frame: a listener that loses or regains its port shows at once.
  bool isNetworkListening = false;
  std::int32_t port = 0;

  bool hasOpenGlErrors = false;
  bool isDeveloperUiEnabled = false;
  bool isOutOfVideoMemory = false;
};

struct StatusBarSegment {
  std::string text;  // plain text, never a format
  bool isWarning = false;
  bool isIcon = false;  // drawn with the merged icon font
};

// U+F071, the warning sign of the icon font, in UTF-8.
inline constexpr const char* statusWarningIcon = "\xef\x81\xb1";

std::vector<StatusBarSegment> statusBarSegments(const StatusBarInputs& inputs);

}  // namespace pryden
