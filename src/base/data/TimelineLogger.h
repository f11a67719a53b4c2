#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/data/ProfilerEntry.h"
#include "base/data/ProfilerScope.h"

namespace quillo::data {

// A thread-safe list of profiler entries in the order they were begun, plus display names of
// threads. Any thread may begin entries. Owned by the Profiler, which names it; neither copied nor
// moved.
class TimelineLogger {
public:
  TimelineLogger() = default;
  TimelineLogger(const TimelineLogger&) = delete;
  TimelineLogger& operator=(const TimelineLogger&) = delete;

  // Starts an entry on the calling thread and appends it; the scope ends it. Never null.
  [[nodiscard]] std::unique_ptr<ProfilerScope> beginEntry(const std::string& name, const std::string& category = {},
                                                          const std::string& remark = {});
  // A copy of the list without excluded entries.
  ProfilerEntryList getEntries() const;
  // Drops the list's references; open scopes keep their entries, which do not come back.
  void clear();

  // The calling thread's registered name, else its id in decimal. Registers nothing.
  std::string getThreadName() const;
  void setThreadName(const std::string& name);

private:
  mutable std::mutex m_entryMutex;
  std::deque<std::shared_ptr<ProfilerEntry>> m_entries;
  // Never held together with the entry lock.
  mutable std::mutex m_threadNameMutex;
  std::unordered_map<std::uint32_t, std::string> m_threadNames;
};

}  // namespace quillo::data
