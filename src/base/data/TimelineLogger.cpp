/*
 * Collects timed entries in one locked list and turns lists of entries into log lines or a printed
 * table. A new entry is shared between the list and the scope handed to the caller, so clearing
 * the list does not pull it from under an open scope. Logging walks the live list under the entry
 * lock, whereas the summary path works on a list passed in: it first aggregates by category and
 * name, then prints. Thread names live in a separate map under their own lock and are copied into
 * an entry when it begins, so a later rename affects new entries only.
 */
#include "base/data/TimelineLogger.h"

#include <algorithm>
#include <iomanip>
#include <limits>
#include <ostream>

#include "logging/Log.h"
#include "platform/Thread.h"

namespace quillo::data {

namespace {

// From `from`'s start to `to`'s end; 0 unless both are stamped and the end does not lie before the
// start (an open entry has no end to measure to).
std::int64_t spanNs(const ProfilerEntry& from, const ProfilerEntry& to) {
  if (!from.hasStarted() || !to.hasEnded() || to.endNs < from.startNs) {
    return 0;
  }
  // Widened to 128 bits because two 64-bit times can lie further apart than a signed 64-bit value
  // holds: from -5e18 to 5e18 is 1e19, which is clamped to the maximum.
  const __int128 difference = static_cast<__int128>(to.endNs) - from.startNs;
  return difference > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                               : static_cast<std::int64_t>(difference);
}

}  // namespace

std::unique_ptr<ProfilerScope> TimelineLogger::beginEntry(const std::string& name, const std::string& category,
                                                          const std::string& remark) {
  auto entry = std::make_shared<ProfilerEntry>();
  entry->name = name;
  entry->category = category;
  entry->remark = remark;
  // The name lookup takes the thread-name lock, so it is done before the entry lock is taken. It
  // also comes before the start stamp, which keeps its cost out of the measured time.
  entry->threadName = getThreadName();
  entry->start();
  // Build the scope while `entry` still holds the pointer; the move into the list below empties
  // it.
  std::unique_ptr<ProfilerScope> scope(new ProfilerScope(entry));
  std::lock_guard lock(m_entryMutex);
  m_entries.push_back(std::move(entry));
  return scope;
}

ProfilerEntryList TimelineLogger::getEntries() const {
  std::lock_guard lock(m_entryMutex);
  ProfilerEntryList copy;
  copy.reserve(m_entries.size());
  for (const auto& entry : m_entries) {
    if (entry && !entry->excluded) {
      // Copies the handle, not the entry: one that is still open shows its end through this copy
      // once its scope stops.
      copy.push_back(entry);
    }
  }
  return copy;
}

void TimelineLogger::clear() {
  std::lock_guard lock(m_entryMutex);
  m_entries.clear();
}

void TimelineLogger::log() const {
  std::lock_guard lock(m_entryMutex);
  const ProfilerEntry* first = nullptr;
  const ProfilerEntry* last = nullptr;
  std::int64_t totalMs = 0;
  for (const auto& entry : m_entries) {
    if (!entry || entry->excluded) {
      continue;
    }
    if (first == nullptr) {
      first = entry.get();
    }
    last = entry.get();
    // Cut to whole milliseconds before summing, so the total matches the printed lines: two
    // entries of 1.9 ms add up to 2 ms, not 3.
    const std::int64_t ms = entry->durationNs() / 1'000'000;
    if (entry->remark.empty()) {
      LOG(INFO) << entry->category << ", " << entry->name << ": " << ms << " ms";
    } else {
      LOG(INFO) << entry->category << ", " << entry->name << ": " << ms << " ms (" << entry->remark << ")";
    }
    totalMs += ms;
  }
  LOG(INFO) << "Total (Accumulated): " << totalMs << " ms";
  // The pointers are equal when one entry was logged and also when none was, both being null then,
  // so they are dereferenced only when two different entries exist.
  if (first != last) {
    LOG(INFO) << "First - Last Entry duration: " << spanNs(*first, *last) / 1'000'000 << "ms";
  }
}

void TimelineLogger::printSummary(ProfilerEntryList entries, std::ostream& out) {
  TimelineSummary summary;
  buildSummary(summary, entries);
  printEventTable(summary, out);
}

void TimelineLogger::buildSummary(TimelineSummary& summary, const ProfilerEntryList& entries) {
  summary = TimelineSummary();
  // Each bound starts at the opposite extreme, so the first stamped time replaces it. The flags
  // record whether that happened.
  std::int64_t earliestStart = std::numeric_limits<std::int64_t>::max();
  std::int64_t latestEnd = std::numeric_limits<std::int64_t>::min();
  bool hasStart = false;
  bool hasEnd = false;
  for (const auto& entry : entries) {
    if (!entry || entry->instant) {
      continue;
    }
    TimelineEventStats& stats = summary.categories[entry->category][entry->name];
    ++stats.count;
    // Each entry is cut to whole microseconds first: three entries of 1,500 ns add 3 us, not 4.
    stats.totalUs += static_cast<std::uint64_t>(entry->durationNs() / 1'000);
    stats.sample.name = entry->name;
    stats.sample.category = entry->category;
    // An unset time is the smallest 64-bit value: taken as it is, an unset start would stretch the
    // span over the whole range, and with no end set at all the span would be measured from it.
    if (entry->hasStarted()) {
      earliestStart = std::min(earliestStart, entry->startNs);
      hasStart = true;
    }
    if (entry->hasEnded()) {
      latestEnd = std::max(latestEnd, entry->endNs);
      hasEnd = true;
    }
  }
  // The two bounds may come from different entries: 1,000 to 4,000 ns and 3,000 to 9,000 ns give a
  // span of 8 us.
  if (hasStart && hasEnd && latestEnd > earliestStart) {
    // Unsigned: the difference of two 64-bit times always fits.
    summary.spanUs = (static_cast<std::uint64_t>(latestEnd) - static_cast<std::uint64_t>(earliestStart)) / 1'000;
  }
}

void TimelineLogger::printEventTable(const TimelineSummary& summary, std::ostream& out) {
  std::uint64_t events = 0;
  for (const auto& [category, names] : summary.categories) {
    for (const auto& [name, stats] : names) {
      events += stats.count;
      // Entries that overlap or nest count in full, so a share can pass 100 %: 9 us of entries
      // within a span of 8 us print as 112.50.
      const double share =
          summary.spanUs == 0 ? 0.0 : static_cast<double>(stats.totalUs) / static_cast<double>(summary.spanUs) * 100.0;
      // `setw` applies to the next insertion only, so the count and " events" are joined into one
      // string to be padded as one column.
      out << std::fixed << std::left << std::setw(16) << category << " : " << std::setw(25) << name << " : "
          << std::right << std::setw(12) << (std::to_string(stats.count) + " events") << " : " << std::setw(10)
          << stats.totalUs << " us " << std::setw(7) << stats.totalUs / 1'000 << " ms " << std::setw(10)
          << std::setprecision(2) << share << " %" << std::endl;
    }
  }
  out << events << " events, total duration: " << summary.spanUs << " us, " << summary.spanUs / 1'000 << " ms"
      << std::endl;
  // Example: 125,000,000 us prints as 2 min 5 sec; fractions of a second are dropped.
  out << "Wall clock: " << summary.spanUs / 60'000'000 << " min " << (summary.spanUs / 1'000'000) % 60 << " sec"
      << std::endl;
}

std::string TimelineLogger::getThreadName() const {
  const std::uint32_t id = quillo::platform::currentThreadId();
  {
    std::lock_guard lock(m_threadNameMutex);
    // The name is copied out while the lock is held, so a rename on another thread cannot change
    // it midway.
    if (const auto found = m_threadNames.find(id); found != m_threadNames.end()) {
      return found->second;
    }
  }
  return std::to_string(id);
}

void TimelineLogger::setThreadName(const std::string& name) {
  const std::uint32_t id = quillo::platform::currentThreadId();
  std::lock_guard lock(m_threadNameMutex);
  m_threadNames[id] = name;
}

}  // namespace quillo::data
