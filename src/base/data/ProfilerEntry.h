#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quillo::data {

// One timed interval of work on a timeline. Times are nanoseconds of the monotonic clock
// (monotonicNanoseconds). Shared between the logger's list and the scope that is still open; its
// fields are written without a lock by the thread that owns the scope.
struct ProfilerEntry {
  static constexpr std::int64_t unsetTime = std::numeric_limits<std::int64_t>::min();

  std::string name;
  std::string category;
  std::string remark;
  std::int64_t startNs = unsetTime;
  std::int64_t endNs = unsetTime;
  bool excluded = false;  // left out of copies of the list
  bool instant = false;   // a point in time rather than an interval (an instant trace event)
  std::uint64_t threadHash = 0;
  std::string threadName;

  // Stamps the calling thread and the start time; an entry that has started is not restarted.
  void start();

  bool hasStarted() const { return startNs != unsetTime; }
  bool hasEnded() const { return endNs != unsetTime; }
  // end - start, or 0 while either time is unset or when the end lies before the start.
  std::int64_t durationNs() const;
};

using ProfilerEntryList = std::vector<std::shared_ptr<ProfilerEntry>>;

// FNV-1a (64 bit) of the four bytes of a thread id, least significant first.
std::uint64_t hashThreadId(std::uint32_t threadId);

}  // namespace quillo::data
