#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/data/ProfilerEntry.h"
#include "base/data/ProfilerScope.h"
#include "base/data/TimelineSummary.h"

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

  // Logs at INFO, in the order they were begun, every entry that is not excluded ("<category>,
  // <name>: <ms> ms", with " (<remark>)" when it has one; an open entry counts 0 ms), then the sum
  // of those whole milliseconds ("Total (Accumulated): <ms> ms") and, when two or more entries were
  // logged, "First - Last Entry duration: <ms>ms" from the first one's start to the last one's end
  // (0 while the last one is open). Holds the entry lock throughout, so entries begun meanwhile on
  // other threads wait.
  void log() const;

  // The summary of `entries` (typically a getEntries copy) printed into `out` as printEventTable
  // does. Takes no lock.
  static void printSummary(ProfilerEntryList entries, std::ostream& out);
  // Replaces `summary` with the summary of `entries`: empty handles and instant entries are left
  // out (excluded ones are counted: leaving them out is getEntries' task); each entry adds 1 to
  // the count of its category and name and its whole microseconds to the total.
  static void buildSummary(TimelineSummary& summary, const ProfilerEntryList& entries);
  // One line per name, categories and names in byte order:
  //   "<category, 16 wide> : <name, 25 wide> : <count events, 12 wide, right> : <us, 10 wide> us
  //    <ms, 7 wide> ms <share of the span in %, 10 wide, 2 decimals> %"
  // (longer texts are printed whole), then "<events> events, total duration: <span> us, <ms> ms"
  // and "Wall clock: <min> min <sec> sec". The share is 0.00 when the span is 0. Leaves fixed-point
  // notation and right alignment on the stream.
  static void printEventTable(const TimelineSummary& summary, std::ostream& out);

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
