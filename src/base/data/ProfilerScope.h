#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/data/ProfilerEntry.h"

namespace quillo::data {

class TimelineLogger;

// The owning handle of one open profiler entry; ends the entry when stopped or destroyed. Created
// by TimelineLogger::beginEntry only. Use it on the thread that began it.
class ProfilerScope {
public:
  ~ProfilerScope();
  ProfilerScope(const ProfilerScope&) = delete;
  ProfilerScope& operator=(const ProfilerScope&) = delete;

  // Stamps the end time; true the first time only (an entry that has ended keeps its end).
  bool stop();
  // Places the interval where it was measured elsewhere (GPU timers), in nanoseconds.
  void setTimes(std::int64_t startNs, std::int64_t endNs);
  // Moves the entry onto another timeline row: the hash when given, and always the name.
  void setThread(std::optional<std::uint64_t> threadHash, const std::string& threadName);
  // Leaves the entry out of later copies of the list (and so out of traces).
  void exclude();

  const std::shared_ptr<ProfilerEntry>& entry() const { return m_entry; }

private:
  friend class TimelineLogger;
  explicit ProfilerScope(std::shared_ptr<ProfilerEntry> entry) : m_entry(std::move(entry)) {}

  std::shared_ptr<ProfilerEntry> m_entry;
};

}  // namespace quillo::data
