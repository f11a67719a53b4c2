#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/data/ProfilerEntry.h"
#include "base/data/TimelineLogger.h"

namespace quillo::data {

// Owns every timeline logger by name, and the entry timing the application's run. The program uses
// the one instance(); tests may build their own.
class Profiler {
public:
  Profiler() = default;
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;

  // Created on first use, destroyed at process exit with all its loggers.
  static Profiler& instance();

  // The logger of that name, created on the first request; it lives as long as the profiler.
  // Thread-safe.
  TimelineLogger& getTimelineLogger(const std::string& name);
  TimelineLogger& getDefaultTimelineLogger() { return getTimelineLogger("default"); }
  // False for the empty name.
  bool hasTimelineLogger(const std::string& name) const;

  // Called at start-up and shutdown, before other threads read the application times. The first
  // start stamps the time; later calls rename only. A second stop changes nothing.
  void startApplication(const std::string& applicationName);
  void stopApplication();
  // (end - start) in whole milliseconds; 0 until both are stamped.
  std::int64_t getApplicationRuntimeMs() const;
  std::int64_t getApplicationStart() const { return m_application.startNs; }
  const std::string& getApplicationName() const { return m_application.name; }
  // (t - application start) in whole milliseconds. Before the application has started, the
  // clock's own milliseconds, so the results still grow with t.
  std::int64_t getMillisecondsSinceStart(std::int64_t timeNs) const;

private:
  mutable std::mutex m_registryMutex;
  std::map<std::string, std::unique_ptr<TimelineLogger>, std::less<>> m_loggers;
  ProfilerEntry m_application;
};

}  // namespace quillo::data
