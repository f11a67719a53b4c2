/*
 * Feeds sets of per-frame inputs to statusBarSegments() and checks which segments come back, in
 * which order and with which flags. Table cases start from the same idle inputs, change a few
 * fields and compare the complete list of texts, so a surplus or misplaced segment fails as well.
 * The size comes first and the GPU name follows any timing, v-sync or sampling text; memory,
 * network and error segments come after it. The second test relies on that order when it takes the
 * last segment to be the newest warning.
 */
#include "app/windows/StatusBarModel.h"

#include <gtest/gtest.h>

namespace pryden {
namespace {

std::vector<std::string> texts(const std::vector<StatusBarSegment>& segments) {
  std::vector<std::string> result;
  for (const StatusBarSegment& s : segments) {
    result.push_back(s.text);
  }
  return result;
}

// The baseline that yields just two segments: "800 x 600" and the GPU name. Render mode 1 adds no
// timing text, and the fields not set here keep their defaults.
StatusBarInputs idle() {
  StatusBarInputs in;
  in.framebufferWidth = 800;
  in.framebufferHeight = 600;
  in.renderMode = 1;
  in.gpuName = "llvmpipe (LLVM 15.0.6, 256 bits)";
  return in;
}

TEST(StatusBarModelTest, SegmentsFollowWhatTheFrameReports) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(StatusBarInputs&);
    std::vector<std::string> expected;
  };
  const std::string gpu = idle().gpuName;
  const Case cases[] = {
      {"no scene: the framebuffer size", [](StatusBarInputs&) {}, {"800 x 600", gpu}},
      {"live at 60 FPS", [](StatusBarInputs& in) { in.renderMode = 2, in.frameRateEstimate = 60.0f; },
       {"800 x 600", "16.667 ms (60.0 FPS)", gpu}},
      {"render request of 2.5 s", [](StatusBarInputs& in) { in.renderMode = 3, in.renderTime = 2.5f; },
       {"800 x 600", "Rendertime: 2.500 s", gpu}},
      {"one sample shows no sampling", [](StatusBarInputs& in) { in.samplingCount = 1; }, {"800 x 600", gpu}},
      {"four samples and v-sync", [](StatusBarInputs& in) { in.samplingCount = 4, in.isVSyncEnabled = true; },
       {"800 x 600", "V-Sync", "4 x Sampling", gpu}},
      {"scene without overscan",
       [](StatusBarInputs& in) { in.hasActiveScene = true, in.outputWidth = 1920, in.outputHeight = 1080; },
       {"1920 x 1080", gpu}},
      {"scene with 10 % overscan",
       [](StatusBarInputs& in) {
         // Ten percent on each side length: 1920 * 1.1 = 2112 and 1080 * 1.1 = 1188. The model
         // gets both sizes ready-made and puts the larger one in brackets.
         in.hasActiveScene = true, in.outputWidth = 1920, in.outputHeight = 1080, in.isOverscanned = true;
         in.overscannedWidth = 2112, in.overscannedHeight = 1188;
       },
       {"1920 x 1080 (2112 x 1188)", gpu}},
      {"spherical camera with overscan: the face size",
       [](StatusBarInputs& in) {
         // The overscanned size is set here too, but a spherical camera must win: the brackets
         // then hold six times the framebuffer size, not 2112 x 1188.
         in.hasActiveScene = true, in.outputWidth = 1920, in.outputHeight = 1080, in.isOverscanned = true;
         in.overscannedWidth = 2112, in.overscannedHeight = 1188, in.isSphericalCamera = true;
       },
       {"1920 x 1080 (6x 800 x 600)", gpu}},
      {"video memory",
       [](StatusBarInputs& in) {
         // A unit of 2^30 bytes makes 1.5 * (1 << 30) print as "1.50 GB". The total is passed as
         // finished text and appears unchanged.
         in.videoMemoryText = "8.00 GB", in.usedVideoMemory = 1.5 * (1 << 30), in.peakVideoMemory = 2.0 * (1 << 30);
       },
       {"800 x 600", gpu, "VRAM: 8.00 GB Used: 1.50 GB (Peak: 2.00 GB)"}},
      {"not a receiver: no port", [](StatusBarInputs& in) { in.port = 61056, in.isNetworkListening = true; },
       {"800 x 600", gpu}},
      {"receiver listening",
       [](StatusBarInputs& in) { in.isNetworkReceiver = true, in.isNetworkListening = true, in.port = 61056; },
       {"800 x 600", gpu, "Port: 61056"}},
      {"receiver whose listener lost its port",
       [](StatusBarInputs& in) { in.isNetworkReceiver = true, in.isNetworkListening = false, in.port = 61056; },
       {"800 x 600", gpu, "Connection Error on Port 61056"}},
      {"listening on port 0 is an error",
       [](StatusBarInputs& in) { in.isNetworkReceiver = true, in.isNetworkListening = true, in.port = 0; },
       {"800 x 600", gpu, "Connection Error on Port 0"}},
      {"GL errors for a developer", [](StatusBarInputs& in) { in.hasOpenGlErrors = true, in.isDeveloperUiEnabled = true; },
       {"800 x 600", gpu, "!!! OpenGL Errors !!!"}},
      {"GL errors for a user", [](StatusBarInputs& in) { in.hasOpenGlErrors = true; },
       {"800 x 600", gpu, statusWarningIcon}},
      {"out of video memory", [](StatusBarInputs& in) { in.isOutOfVideoMemory = true; },
       {"800 x 600", gpu, "GPU ran out of VRAM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh inputs for each case, so that no change leaks into the next one.
    StatusBarInputs in = idle();
    c.change(in);
    EXPECT_EQ(texts(statusBarSegments(in)), c.expected);
  }
}

TEST(StatusBarModelTest, WarningsAreMarkedAndTheListeningStateIsReadEachTime) {
  StatusBarInputs in = idle();
  in.isNetworkReceiver = true;
  in.port = 61056;
  in.isNetworkListening = true;
  // With no error set, the port segment is the last one, so back() reads the network state.
  EXPECT_FALSE(statusBarSegments(in).back().isWarning);
  // The listener re-publishes its flag after a failed port change: the next frame shows it.
  in.isNetworkListening = false;
  EXPECT_TRUE(statusBarSegments(in).back().isWarning);
  in.hasOpenGlErrors = true;
  // The error segment comes after the port segment and becomes the new back(). The developer UI is
  // off, which selects the icon instead of the text. The segment is copied because the vector it
  // sits in is a temporary that dies at the end of this statement.
  const StatusBarSegment icon = statusBarSegments(in).back();
  EXPECT_TRUE(icon.isWarning);
  EXPECT_TRUE(icon.isIcon);
}

}  // namespace
}  // namespace pryden
