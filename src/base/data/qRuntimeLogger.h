#pragma once

// Records one frame (kind 0, asked for by the user interface) or one render (kind 1, asked for by
// a REST render request) as a trace. A request arms the logger; the next frame start begins the
// recording into the profiler's "PERF-TRACE" logger; the collector of that kind ends it and writes
// the entries as trace-event JSON. Outside a recording every trace scope is null.
//
// Threads: requestTrace, cancelTrace, isTracing and isRequested may be called from any thread. Everything else,
// and every trace scope, belongs to the engine's main thread, which also collects.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "base/data/Profiler.h"
#include "base/data/ProfilerScope.h"
#include "base/data/ScopedTraceEvent.h"

namespace pryden::shared {

class qRuntimeLogger {
public:
  static constexpr std::uint8_t frameTrace = 0;
  static constexpr std::uint8_t renderTrace = 1;
  // A recording that nobody collects (its render failed) is dropped after this many frames.
  static constexpr int defaultMaxTraceFrames = 1000;

  using TraceWriter = std::function<void(const quillo::data::ProfilerEntryList& entries, std::int64_t frameStartNs)>;

  // Records into the profiler's "PERF-TRACE" logger; the profiler must outlive this object.
  explicit qRuntimeLogger(quillo::data::Profiler& profiler = quillo::data::Profiler::instance());
  qRuntimeLogger(const qRuntimeLogger&) = delete;
  qRuntimeLogger& operator=(const qRuntimeLogger&) = delete;

  static qRuntimeLogger& getInstance();

  bool isTracing() const { return m_active.load(std::memory_order_acquire); }
  bool isRequested() const { return m_armed.load(std::memory_order_acquire); }
  std::uint8_t getRequestedKind() const { return m_kind.load(std::memory_order_acquire); }

  // Ignored while a trace records; a second request before the next frame start replaces the kind.
  void requestTrace(std::uint8_t kind);
  // Called at the start of every frame: a requested trace begins recording (clearing what the
  // logger held when asked). A recording older than the frame limit is dropped here.
  void startFrame(bool clearPreviousEntries);

  // Ends the recording and hands its entries to the writer; false when nothing records.
  bool collectTraceStatistics(const TraceWriter& writer);
  // Ends a recording of that kind and writes its JSON into the stream; false otherwise.
  bool collectTraceStatistics(std::uint8_t kind, std::ostream& out);
  // Ends a recording of that kind and writes its JSON to a new file of the trace folder; false when
  // nothing of that kind records. When the folder cannot be made, the trace is dropped (logged)
  // and false returned.
  bool collectTraceStatistics(const std::string& baseFileName, std::uint8_t kind);
  // Drops a requested or recording trace of that kind without writing it, for a request that
  // failed before its collector could run. Any thread; a recording ends at the next frame start.
  // True when there was one.
  bool cancelTrace(std::uint8_t kind);

  // A new file path below the per-user "perf-trace" folder, created (mode 0700) when missing; empty
  // when it cannot be made (logged).
  std::string makeTraceFilePath(const std::string& baseFileName);

  // A scope on the "PERF-TRACE" logger while recording; null otherwise.
  [[nodiscard]] std::unique_ptr<quillo::data::ProfilerScope> beginTrace(const std::string& name,
                                                                        const std::string& category = {},
                                                                        const std::string& remark = {});
  std::shared_ptr<ScopedTraceEvent> createScopedTraceEvent(const std::string& name, const std::string& category = {},
                                                           const std::string& remark = {});
  // Stops and frees the scope; a null scope is fine.
  static void endTrace(std::unique_ptr<quillo::data::ProfilerScope> scope);
  template <typename Function>
  decltype(auto) traceCall(const std::string& name, Function&& function) {
    const auto scope = beginTrace(name);
    return std::forward<Function>(function)();
  }

  void setProcessName(const std::string& name) { m_processName = name; }
  const std::string& getProcessName() const { return m_processName; }
  // Names the calling thread on the trace's timeline.
  void setThreadName(const std::string& name);
  void setMaxTraceFrames(int frames) { m_maxTraceFrames = frames > 0 ? frames : 1; }

private:
  void endRecording();

  quillo::data::Profiler& m_profiler;
  std::string m_loggerName = "PERF-TRACE";
  quillo::data::TimelineLogger& m_logger;
  std::string m_processName;
  std::atomic<bool> m_armed{false};
  std::atomic<bool> m_active{false};
  // Stored before m_armed is set, read after it is seen.
  std::atomic<std::uint8_t> m_kind{0};
  std::atomic<bool> m_cancelRequested{false};
  std::int64_t m_frameStartNs = 0;
  int m_framesRecorded = 0;
  int m_maxTraceFrames = defaultMaxTraceFrames;
};

}  // namespace pryden::shared
