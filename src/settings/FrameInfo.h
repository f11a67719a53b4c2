#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace pryden {

// The main loop's per-run record, kept on its stack and handed to the update and render steps and
// to the user interface; the frame and its timed pass scopes write into it. Engine thread only.
struct FrameInfo {
  float frameTime = 0.0f;         // seconds of the last frame, at millisecond resolution
  float averageFrameTime = 0.0f;  // mean of the last 30 frames, as of the previous frame
  float renderTime = 0.0f;        // seconds of the last output render (render mode 3 with a request)
  bool live = false;              // the render API has a live scene: no motion blur
  bool outputRequested = false;   // the rendered scene has an active output request
  std::int32_t samplingCount = 1;
  std::int32_t sampleIndex = 0;
  bool liveBlendFrames = true;
  std::int32_t renderMode = 2;    // RenderMode at the last present
  bool sceneSwitched = false;     // the active scene changed during this frame's updates
  std::uint64_t gpuTime = 0;      // the window's GPU latency, nanoseconds
  std::map<std::string, std::uint64_t> passTimings;  // step name to GPU nanoseconds
  // Volumetrics and live-mode frame blending are on in the render settings.
  bool blendFrames = false;
  // -1 while the scene changes, then 0..8 as it stays still; written by the output composer.
  std::int32_t blendIndex = -1;
  // Cleared by the engine at the start of every frame; a set flag restarts temporal accumulation.
  bool historyReset = false;
};

}  // namespace pryden
