/*
 * Ends and edits one shared profiler entry, doing nothing when the entry is null. The destructor
 * goes through stop, which leaves an ended entry alone, so an end set earlier by stop or setTimes
 * survives destruction.
 */
#include "base/data/ProfilerScope.h"

#include "base/data/Stopwatch.h"

namespace quillo::data {

ProfilerScope::~ProfilerScope() {
  stop();
}

bool ProfilerScope::stop() {
  if (!m_entry || m_entry->hasEnded()) {
    return false;
  }
  m_entry->endNs = monotonicNanoseconds();
  return true;
}

void ProfilerScope::setTimes(std::int64_t startNs, std::int64_t endNs) {
  if (m_entry) {
    m_entry->startNs = startNs;
    m_entry->endNs = endNs;
  }
}

void ProfilerScope::setThread(std::optional<std::uint64_t> threadHash, const std::string& threadName) {
  if (!m_entry) {
    return;
  }
  if (threadHash) {
    m_entry->threadHash = *threadHash;
  }
  m_entry->threadName = threadName;
}

void ProfilerScope::exclude() {
  if (m_entry) {
    m_entry->excluded = true;
  }
}

}  // namespace quillo::data
