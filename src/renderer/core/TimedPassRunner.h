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

// The scope every GPU step of the frame runs in: a debug group and a trace event named after the
// step and, while GPU timing is on, a GPU timer per nesting level whose time is added to the frame
// record's per-step map (and, while a trace records and GPU trace events are on, a "GPU" event on
// the GPU's own timeline row). The step names are the frame's step list. Render thread only; the
// timer queries live until release.
class TimedPassRunner {
public:
  // Told of every step as it starts, with its nesting depth (0 outermost).
  using StepObserver = std::function<void(const std::string& name, int depth)>;

  TimedPassRunner();
  ~TimedPassRunner();
  TimedPassRunner(const TimedPassRunner&) = delete;
  TimedPassRunner& operator=(const TimedPassRunner&) = delete;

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
  std::size_t getQueryCount() const { return m_queries.size(); }
  std::int32_t getDepth() const { return m_depth; }
  // Deletes the GL queries (the renderer's clean-up, context current).
  void release();

private:
  bool m_gpuTiming = false;
  bool m_gpuTraceEvents = true;
  std::int32_t m_depth = 0;
  std::int32_t m_observedDepth = 0;
  std::vector<std::unique_ptr<quillo::gl::GpuDurationQuery>> m_queries;
  std::string m_rendererName;
  StepObserver m_observer;
};

}  // namespace pryden
