/*
 * Counts occurrences and turns them into at most one log line per interval, keeping only the
 * latest detail. Nothing here runs on a timer: a counted occurrence waits until the next note or
 * until the owner calls flush, for which dueAt gives the time.
 */
#include "rest/detail/ThrottledWarning.h"

#include "logging/Log.h"

namespace pryden::shared::detail {

ThrottledWarning::ThrottledWarning(std::string event, std::chrono::milliseconds interval)
    : m_event(std::move(event)), m_interval(interval) {}

void ThrottledWarning::note(std::string_view detail, Clock::time_point now) {
  ++m_pending;
  m_detail = std::string(detail);
  flush(now);
}

void ThrottledWarning::flush(Clock::time_point now) {
  if (m_pending > 0 && now >= m_nextLine) {
    write(now);
  }
}

std::optional<ThrottledWarning::Clock::time_point> ThrottledWarning::dueAt() const {
  if (m_pending == 0) {
    return std::nullopt;
  }
  return m_nextLine;
}

void ThrottledWarning::write(Clock::time_point now) {
  if (m_pending == 1) {
    LOG(WARNING) << "[REST] " << m_event << ": " << m_detail;
  } else {
    LOG(WARNING) << "[REST] " << m_event << " (" << m_pending << " times within " << m_interval.count()
                 << " ms): " << m_detail;
  }
  m_pending = 0;
  // Measured from this line, so a quiet spell longer than the interval lets the next occurrence
  // through at once.
  m_nextLine = now + m_interval;
}

}  // namespace pryden::shared::detail
