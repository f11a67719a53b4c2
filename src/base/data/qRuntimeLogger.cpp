/*
 * Takes a one-shot trace from armed to recording and back to idle, using atomic flags. A request
 * only arms it; the next frame start makes it active, and from then on trace scopes are handed out
 * until a collector takes the entries and ends the recording. The collectors for a given kind
 * check that kind and then delegate to the writer-based one. Cancelling withdraws an armed request
 * at once, but for a running recording it only leaves a flag that the next frame start acts on.
 */
#include "base/data/qRuntimeLogger.h"

#include <filesystem>

#include "base/data/Folders.h"
#include "base/data/JsonObjectFormatSummary.h"
#include "base/data/Stopwatch.h"
#include "logging/Log.h"
#include "platform/PrivateFiles.h"
#include "platform/Thread.h"

namespace pryden::shared {

// Members are initialised in declaration order, so `m_loggerName` must stay declared before
// `m_logger`, whose initialiser reads it. The process id serves as the process name until another
// one is set.
qRuntimeLogger::qRuntimeLogger(quillo::data::Profiler& profiler)
    : m_profiler(profiler),
      m_logger(profiler.getTimelineLogger(m_loggerName)),
      m_processName(std::to_string(quillo::platform::currentProcessId())) {}

qRuntimeLogger& qRuntimeLogger::getInstance() {
  static qRuntimeLogger logger;
  return logger;
}

void qRuntimeLogger::requestTrace(std::uint8_t kind) {
  if (isTracing()) {
    return;
  }
  // The kind is stored first and published by the release store of `m_armed`: a thread that sees
  // the logger armed also sees the kind.
  m_kind.store(kind, std::memory_order_relaxed);
  m_armed.store(true, std::memory_order_release);
}

void qRuntimeLogger::startFrame(bool clearPreviousEntries) {
  if (isTracing()) {
    // Reads and resets the flag in one step, so one cancel request is acted on once.
    if (m_cancelRequested.exchange(false, std::memory_order_acq_rel)) {
      LOG(DEBUG) << "[qRuntimeLogger] Cancelled the trace of kind " << int(getRequestedKind());
      endRecording();
    } else if (m_framesRecorded >= m_maxTraceFrames) {
      LOG(WARNING) << "[qRuntimeLogger] Dropped a trace of kind " << int(getRequestedKind())
                   << " that was not collected within " << m_maxTraceFrames << " frames";
      endRecording();
    } else {
      // Counting starts at 1 in the frame that began the recording. With a limit of 2, the next
      // frame start raises the count to 2 and the one after that drops the trace.
      ++m_framesRecorded;
    }
  }
  // Also reached right after a trace was ended above, so a request that is armed by now starts
  // recording in this same frame.
  if (!m_armed.load(std::memory_order_acquire)) {
    return;
  }
  if (clearPreviousEntries) {
    m_logger.clear();
  }
  m_armed.store(false, std::memory_order_relaxed);
  // A cancel may have come in just before the previous trace was collected. Left set, that flag
  // would end this new recording at its next frame start.
  m_cancelRequested.store(false, std::memory_order_relaxed);
  m_framesRecorded = 1;
  m_frameStartNs = quillo::data::monotonicNanoseconds();
  // Set last and with release order, so a thread that sees the trace as active also sees the
  // values stored above.
  m_active.store(true, std::memory_order_release);
  LOG(DEBUG) << "qRuntimeLogger [StartFrame]";
}

void qRuntimeLogger::endRecording() {
  m_logger.clear();
  m_active.store(false, std::memory_order_release);
}

bool qRuntimeLogger::collectTraceStatistics(const TraceWriter& writer) {
  if (!isTracing()) {
    return false;
  }
  LOG(DEBUG) << "qRuntimeLogger [EndFrame]";
  // The entries are taken out and the logger emptied before the writer runs, so the writer works
  // on its own list.
  auto entries = m_logger.getEntries();
  m_logger.clear();
  if (writer) {
    writer(entries, m_frameStartNs);
  }
  // Stays active until the writer has returned; a trace requested while it writes is therefore
  // ignored.
  m_active.store(false, std::memory_order_release);
  return true;
}

bool qRuntimeLogger::collectTraceStatistics(std::uint8_t kind, std::ostream& out) {
  // The kind must match, so a collector for frames leaves a render's recording running, and the
  // other way round.
  if (!isTracing() || getRequestedKind() != kind) {
    return false;
  }
  return collectTraceStatistics([&](const quillo::data::ProfilerEntryList& entries, std::int64_t frameStartNs) {
    // The result decides only whether the line is logged. The recording ends and true is returned
    // even when writing fails.
    if (JsonObjectFormatSummary::write(m_processName, entries, frameStartNs, out)) {
      LOG(DEBUG) << "qRuntimeLogger [Stats Logged]";
    }
  });
}

bool qRuntimeLogger::collectTraceStatistics(const std::string& baseFileName, std::uint8_t kind) {
  if (!isTracing() || getRequestedKind() != kind) {
    return false;
  }
  // The path is made before the entries are taken; without one, the recording is ended here and
  // its entries are discarded.
  const std::string path = makeTraceFilePath(baseFileName);
  if (path.empty()) {
    LOG(WARNING) << "[qRuntimeLogger] Dropped the trace: no folder to write " << baseFileName << " into";
    endRecording();
    return false;
  }
  return collectTraceStatistics([&](const quillo::data::ProfilerEntryList& entries, std::int64_t frameStartNs) {
    if (JsonObjectFormatSummary::writeToFile(m_processName, entries, frameStartNs, path)) {
      LOG(DEBUG) << "qRuntimeLogger [Stats Logged] file: " << path;
    }
  });
}

bool qRuntimeLogger::cancelTrace(std::uint8_t kind) {
  if (getRequestedKind() != kind) {
    return false;
  }
  bool armed = true;
  // Succeeds only if the request is still armed, so of several callers just one withdraws it. On
  // failure the trace may already be recording, which is checked next.
  if (m_armed.compare_exchange_strong(armed, false, std::memory_order_acq_rel)) {
    return true;
  }
  if (isTracing()) {
    // The recording's scopes belong to the main thread: it ends the trace at its next frame start.
    m_cancelRequested.store(true, std::memory_order_release);
    return true;
  }
  return false;
}

std::string qRuntimeLogger::makeTraceFilePath(const std::string& baseFileName) {
  const auto base = quillo::data::getApplicationDataFolder(0);
  const auto folder = quillo::data::getApplicationDataFolder(1);
  if (base.empty() || folder.empty()) {
    LOG(WARNING) << "[qRuntimeLogger] Could not create the trace folder: no temporary folder";
    return {};
  }
  // The temporary folder itself may be missing (a TMPDIR not made yet): make it and its parents,
  // for the user alone; the two folders of ours below are checked as private ones.
  std::error_code missing;
  const auto temporary = base.parent_path();
  if (!std::filesystem::exists(temporary, missing)) {
    std::filesystem::create_directories(temporary, missing);
    if (!missing) {
      std::filesystem::permissions(temporary, std::filesystem::perms::owner_all, missing);
    }
    // `missing` holds the outcome of the last step run, so this covers a failed creation as well
    // as a failed permission change.
    if (missing) {
      LOG(WARNING) << "[qRuntimeLogger] Could not create the trace folder: " << temporary.string() << ": "
                   << missing.message();
      return {};
    }
  }
  std::string error;
  // The second folder is tried only after the first has passed, so `error` belongs to the one that
  // failed.
  if (!quillo::platform::ensurePrivateFolder(base, error) || !quillo::platform::ensurePrivateFolder(folder, error)) {
    LOG(WARNING) << "[qRuntimeLogger] Could not create the trace folder: " << error;
    return {};
  }
  const auto now = quillo::data::monotonicNanoseconds();
  const auto fileName = JsonObjectFormatSummary::makeFileName(baseFileName, m_profiler.getMillisecondsSinceStart(now));
  return (folder / fileName).string();
}

std::unique_ptr<quillo::data::ProfilerScope> qRuntimeLogger::beginTrace(const std::string& name,
                                                                        const std::string& category,
                                                                        const std::string& remark) {
  if (!isTracing()) {
    return nullptr;
  }
  return m_logger.beginEntry(name, category, remark);
}

std::shared_ptr<ScopedTraceEvent> qRuntimeLogger::createScopedTraceEvent(const std::string& name,
                                                                         const std::string& category,
                                                                         const std::string& remark) {
  // Unlike `beginTrace`, this returns an object even when nothing records; it then wraps a null
  // scope.
  return std::make_shared<ScopedTraceEvent>(beginTrace(name, category, remark));
}

void qRuntimeLogger::endTrace(std::unique_ptr<quillo::data::ProfilerScope> scope) {
  if (scope) {
    scope->stop();
  }
}

void qRuntimeLogger::setThreadName(const std::string& name) {
  m_logger.setThreadName(name);
}

}  // namespace pryden::shared
