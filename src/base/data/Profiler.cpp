/*
 * Hands out timeline loggers by name and times the application's run. A mutex guards the logger
 * map, while the application entry is used without it.
 */
#include "base/data/Profiler.h"

#include "base/data/Stopwatch.h"

namespace quillo::data {

Profiler& Profiler::instance() {
  static Profiler profiler;
  return profiler;
}

TimelineLogger& Profiler::getTimelineLogger(const std::string& name) {
  std::lock_guard lock(m_registryMutex);
  // Inserts a null pointer for a new name, filled just below under the same lock, so two threads
  // asking for one name get the same logger.
  auto& logger = m_loggers[name];
  if (!logger) {
    logger = std::make_unique<TimelineLogger>();
  }
  return *logger;
}

bool Profiler::hasTimelineLogger(const std::string& name) const {
  if (name.empty()) {
    return false;
  }
  std::lock_guard lock(m_registryMutex);
  return m_loggers.contains(name);
}

void Profiler::startApplication(const std::string& applicationName) {
  m_application.name = applicationName;
  m_application.start();
}

void Profiler::stopApplication() {
  if (!m_application.hasEnded()) {
    m_application.endNs = monotonicNanoseconds();
  }
}

std::int64_t Profiler::getApplicationRuntimeMs() const {
  return m_application.durationNs() / 1000000;
}

std::int64_t Profiler::getMillisecondsSinceStart(std::int64_t timeNs) const {
  // An unset start is the smallest 64-bit value and would give a huge difference, so 0 stands in
  // for it.
  const std::int64_t start = m_application.hasStarted() ? m_application.startNs : 0;
  // Wide arithmetic: a time placed far from the start must not overflow the difference.
  const __int128 difference = static_cast<__int128>(timeNs) - start;
  return static_cast<std::int64_t>(difference / 1000000);
}

}  // namespace quillo::data
