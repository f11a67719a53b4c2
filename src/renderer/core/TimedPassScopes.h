#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillo::gl {
class GpuDurationQuery;
}

namespace pryden {

struct FrameInfo;
struct TraceSettings;

// The switches of a frame from the trace settings: GPU timing when the first switch asks for it, or
// while a trace records and the second does; GPU trace events with the second.
struct TimingSwitches {
  bool gpuTiming = false;
  bool gpuTraceEvents = true;
};
TimingSwitches timingSwitches(const TraceSettings& settings, bool isTraceRecording);

// The scope every GPU step of the frame runs in: a debug group and a trace event named after the
// step and, while GPU timing is on, a GPU timer per nesting level whose time is added to the frame
// record's per-step map (and, while a trace records and GPU trace events are on, a "GPU" event on
// the GPU's own timeline row). The step names are the frame's step list. Render thread only; the
// timer queries live until release.
class TimedPassScopes {
public:
  // Told of every step as it starts, with its nesting depth (0 outermost).
  using StepObserver = std::function<void(const std::string& name, int depth)>;

  TimedPassScopes();
  ~TimedPassScopes();
  TimedPassScopes(const TimedPassScopes&) = delete;
  TimedPassScopes& operator=(const TimedPassScopes&) = delete;

  // Set once per frame from the trace settings.
  void setSwitches(bool gpuTiming, bool gpuTraceEvents);
  bool isGpuTiming() const { return m_gpuTiming; }
  bool hasGpuTraceEvents() const { return m_gpuTraceEvents; }
  // The GL renderer text of the GPU events' timeline row ("gpu-0: " + text).
  void setRendererName(std::string name) { m_rendererName = std::move(name); }

  // Runs the body inside the scope. An empty body is a programming error: it throws before the
  // scope opens, leaving depth and queries as they were.
  void run(FrameInfo& frameInfo, const std::string& name, const std::function<void()>& body);

  void setStepObserver(StepObserver observer) { m_observer = std::move(observer); }
  // Measuring mode of the frame benchmark: every step waits for the GPU before and after and adds
  // its wall time to the map, since timer queries do not measure a software rasteriser. Off by
  // default; GPU timing is not used while it is on.
  void setCpuStepTiming(bool isOn) { m_cpuStepTiming = isOn; }
  std::size_t getQueryCount() const { return m_queries.size(); }
  std::int32_t getDepth() const { return m_depth; }
  // Deletes the GL queries (the renderer's clean-up, context current).
  void release();

private:
  bool m_gpuTiming = false;
  bool m_gpuTraceEvents = true;
  bool m_cpuStepTiming = false;
  std::int32_t m_depth = 0;
  std::int32_t m_observedDepth = 0;
  std::vector<std::unique_ptr<quillo::gl::GpuDurationQuery>> m_queries;
  std::string m_rendererName;
  StepObserver m_observer;
};

}  // namespace pryden
