#pragma once

// A program started with posix_spawn: an absolute path, an argument vector and a working folder; no
// shell reads anything and no PATH is searched. The child is watched only through its own process
// id while it is not reaped, so it is never confused with a later process given the same id.
// Any thread; calls on one object are serialised.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <sys/types.h>

#include "platform/IChildProcess.h"
#include "platform/IProcessLauncher.h"

namespace quillo::platform {

class SpawnedProcess final : public IChildProcess {
public:
  // Starts the program. Refused before anything starts (empty result, `error` says why, logged):
  // a program file that programFileProblem refuses (not absolute, not a regular file, not
  // executable, holding a NUL byte); a working folder that is not a folder; an argument holding a
  // NUL byte. A start the system refuses is empty
  // as well, with the system's reason.
  [[nodiscard]] static std::unique_ptr<SpawnedProcess> start(const ProcessLaunch& launch, std::string& error);

  // Releases: the child keeps running (see release()).
  ~SpawnedProcess() override;
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  std::uint32_t processId() const override { return static_cast<std::uint32_t>(m_pid); }
  bool isRunning() override;
  std::optional<int> exitCode() override;
  bool terminate() override;
  void release() override;

  // Waits up to `limit` for the child to end (polling); true when it has ended.
  bool waitForExit(std::chrono::milliseconds limit);

private:
  explicit SpawnedProcess(pid_t pid) : m_pid(pid) {}

  enum class State { Running, Ended, Released };

  // Reaps the child when it has ended; false while it runs.
  bool reapIfEnded();

  std::mutex m_mutex;
  const pid_t m_pid;
  State m_state = State::Running;
  std::optional<int> m_exitCode;
};

}  // namespace quillo::platform
