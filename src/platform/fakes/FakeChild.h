#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace quillo::platform {

// One child a RecordingProcessLauncher pretended to start. The code under test holds it through
// IChildProcess; the test holds it here to end it and to see what was done to it. It behaves as a
// SpawnedProcess does: terminate signals only a running child, which then ends with 128 + SIGTERM.
// Any thread.
class FakeChild {
public:
  explicit FakeChild(std::uint32_t processId) : m_processId(processId) {}

  std::uint32_t processId() const { return m_processId; }

  // The child ends by itself.
  void end(int exitCode);

  bool isRunning() const;
  bool isReleased() const;
  std::optional<int> exitCode() const;
  // How often terminate was called, and how often it signalled the running child.
  int terminateCalls() const;
  int signalsSent() const;

  // What the IChildProcess the launcher handed out does.
  bool terminate();
  void release();

private:
  mutable std::mutex m_mutex;
  const std::uint32_t m_processId;
  bool m_isRunning = true;
  bool m_isReleased = false;
  std::optional<int> m_exitCode;
  int m_terminateCalls = 0;
  int m_signalsSent = 0;
};

}  // namespace quillo::platform
