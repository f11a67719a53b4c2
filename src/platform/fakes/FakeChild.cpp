/*
 * Plays a child process in memory: two flags, an exit code and two counters, guarded by one mutex
 * so that the test and the code under test may act from different threads.
 */
#include "platform/fakes/FakeChild.h"

#include <csignal>

namespace quillo::platform {

void FakeChild::end(int exitCode) {
  const std::lock_guard lock(m_mutex);
  // The first end wins: after end(0), a later end(1) or terminate leaves the code at 0.
  if (m_isRunning) {
    m_isRunning = false;
    m_exitCode = exitCode;
  }
}

bool FakeChild::isRunning() const {
  const std::lock_guard lock(m_mutex);
  return m_isRunning && !m_isReleased;
}

bool FakeChild::isReleased() const {
  const std::lock_guard lock(m_mutex);
  return m_isReleased;
}

std::optional<int> FakeChild::exitCode() const {
  const std::lock_guard lock(m_mutex);
  return m_isReleased ? std::nullopt : m_exitCode;
}

int FakeChild::terminateCalls() const {
  const std::lock_guard lock(m_mutex);
  return m_terminateCalls;
}

int FakeChild::signalsSent() const {
  const std::lock_guard lock(m_mutex);
  return m_signalsSent;
}

bool FakeChild::terminate() {
  const std::lock_guard lock(m_mutex);
  ++m_terminateCalls;
  if (!m_isRunning || m_isReleased) {
    return false;
  }
  ++m_signalsSent;
  m_isRunning = false;
  // SIGTERM is 15 on Linux, so this is 143, matching what SpawnedProcess computes for a signalled
  // child.
  m_exitCode = 128 + SIGTERM;
  return true;
}

void FakeChild::release() {
  const std::lock_guard lock(m_mutex);
  m_isReleased = true;
}

}  // namespace quillo::platform
