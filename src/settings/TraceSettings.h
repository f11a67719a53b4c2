#pragma once

namespace pryden {

// GPU timing of the frame's steps and performance traces.
struct TraceSettings {
  bool updateGpuFrameTimeStats = false;  // time every pass every frame
  bool traceGpuTimings = true;           // time passes into a recorded trace
  bool openTraceViewer = true;           // open a finished trace in the viewer
};

}  // namespace pryden
