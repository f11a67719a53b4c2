/*
 * Stores log records in arrival order and answers searches over them. One mutex guards the list in
 * every method here, so readers may run while records are still arriving.
 */
#include "logging/CaptureSink.h"

#include <algorithm>

namespace quillo::logging {

void CaptureSink::receive(const LogMessage& message) {
  std::lock_guard lock(m_mutex);
  m_messages.push_back(message);
}

std::vector<LogMessage> CaptureSink::messages() const {
  std::lock_guard lock(m_mutex);
  // The copy is made before the lock is released, so the caller's list is unaffected by later
  // records or a clear.
  return m_messages;
}

bool CaptureSink::contains(const std::string& fragment) const {
  std::lock_guard lock(m_mutex);
  return std::any_of(m_messages.begin(), m_messages.end(),
                     [&](const LogMessage& m) { return m.text.find(fragment) != std::string::npos; });
}

bool CaptureSink::contains(Level level, const std::string& fragment) const {
  std::lock_guard lock(m_mutex);
  return std::any_of(m_messages.begin(), m_messages.end(), [&](const LogMessage& m) {
    return m.level == level && m.text.find(fragment) != std::string::npos;
  });
}

void CaptureSink::clear() {
  std::lock_guard lock(m_mutex);
  m_messages.clear();
}

}  // namespace quillo::logging
