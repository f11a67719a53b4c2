/*
 * Wraps each step of a frame in a debug group and, depending on the mode, measures it. run
 * brackets the body either with glFinish and a wall clock or with a GPU query chosen by nesting
 * level, and adds the result to passTimings under the step's name; with both modes off it only
 * groups and traces. Steps nest when a body calls run again, and an outer time then includes the
 * inner ones.
 */
#include "renderer/core/TimedPassScopes.h"

#include <chrono>
#include <stdexcept>

#include "base/data/qRuntimeLogger.h"
#include "settings/FrameInfo.h"
#include "settings/TraceSettings.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/GpuDurationQuery.h"

namespace pryden {

TimingSwitches timingSwitches(const TraceSettings& settings, bool isTraceRecording) {
  // With updateGpuFrameTimeStats off and traceGpuTimings on, the result is {false, true} while no
  // trace records and {true, true} while one does.
  return {settings.updateGpuFrameTimeStats || (isTraceRecording && settings.traceGpuTimings),
          settings.traceGpuTimings};
}

TimedPassScopes::TimedPassScopes() = default;
TimedPassScopes::~TimedPassScopes() = default;

void TimedPassScopes::setSwitches(bool gpuTiming, bool gpuTraceEvents) {
  m_gpuTiming = gpuTiming;
  m_gpuTraceEvents = gpuTraceEvents;
}

void TimedPassScopes::run(FrameInfo& frameInfo, const std::string& name, const std::function<void()>& body) {
  if (!body) {
    throw std::invalid_argument("[TimedPassScopes] step \"" + name + "\" has no body");
  }
  if (m_cpuStepTiming) {
    // Drains work issued earlier so that it is not charged to this step; the second glFinish makes
    // the clock wait for the step's own work.
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    {
      quillo::gl::DebugGroup group(name);
      if (m_observer) {
        m_observer(name, m_observedDepth);
      }
      ++m_observedDepth;
      struct DepthRestore {
        std::int32_t& depth;
        ~DepthRestore() { --depth; }
      } depthRestore{m_observedDepth};
      body();
    }
    glFinish();
    // Adds rather than assigns, so a step that runs twice under one name is summed: 2 ms and 3 ms
    // give 5000000.
    frameInfo.passTimings[name] += static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    return;
  }
  // Fixed for the whole step: the switches could only change between frames anyway.
  const bool timed = m_gpuTiming;
  quillo::gl::GpuDurationQuery* query = nullptr;
  if (timed) {
    // The outermost step gets query 0 and a step inside its body query 1, because the outer query
    // is still running then. Steps that follow one another at the same level reuse one query.
    ++m_depth;
    if (m_queries.size() < static_cast<std::size_t>(m_depth)) {
      auto created = std::make_unique<quillo::gl::GpuDurationQuery>();
      created->initialize();
      m_queries.push_back(std::move(created));
    }
    query = m_queries[static_cast<std::size_t>(m_depth - 1)].get();
    query->begin();
  }
  // The nesting level goes back however the step ends (an observer or the body may throw): a level
  // left open would shift every later step onto the wrong query.
  struct LevelRestore {
    std::int32_t& depth;
    bool isTimed;
    ~LevelRestore() {
      if (isTimed) {
        --depth;
      }
    }
  } level{m_depth, timed};
  if (m_observer) {
    m_observer(name, m_observedDepth);
  }
  auto& logger = shared::qRuntimeLogger::getInstance();
  {
    quillo::gl::DebugGroup group(name);
    auto scope = logger.beginTrace(name);
    // Counted apart from m_depth, which moves only for timed steps, so that the observer gets the
    // nesting with timing off as well.
    ++m_observedDepth;
    struct DepthRestore {
      std::int32_t& depth;
      ~DepthRestore() { --depth; }
    } restore{m_observedDepth};
    body();
  }
  if (!timed) {
    return;
  }
  const auto elapsed = static_cast<std::uint64_t>(query->end());
  if (m_gpuTraceEvents && logger.isTracing()) {
    const auto [end, begin] = query->getTimeRange(quillo::gl::GpuDurationQuery::CpuAtEnd);
    auto scope = logger.beginTrace(name, "GPU");
    if (scope) {
      scope->setTimes(static_cast<std::int64_t>(begin), static_cast<std::int64_t>(end));
      const std::string row = "gpu-0: " + m_rendererName;
      // The thread id is a hash of the row text, so GPU events with the same renderer name share
      // one row.
      scope->setThread(std::hash<std::string>{}(row), row);
    }
  }
  frameInfo.passTimings[name] += elapsed;
}

// Must not be called from inside a step: the run in progress still holds a pointer to its query
// and lowers the depth when it ends.
void TimedPassScopes::release() {
  for (auto& query : m_queries) {
    query->deleteQueries();
  }
  m_queries.clear();
  m_depth = 0;
}

}  // namespace pryden
