#pragma once

// A child process this process started (SpawnedProcess, or a test's fake): the plug-in keeps it to
// ask whether the standalone program still runs and to stop it again.

#include <cstdint>
#include <optional>

namespace quillo::platform {

class IChildProcess {
public:
  virtual ~IChildProcess() = default;

  // The child's process id as it was started; stays readable after it ended.
  virtual std::uint32_t processId() const = 0;
  // True until the child has ended (an ended child is reaped here) or was released.
  virtual bool isRunning() = 0;
  // Once it ended: the code it gave to exit, or 128 + the signal that ended it. Empty while it
  // runs, after a release, or when the end could not be read.
  virtual std::optional<int> exitCode() = 0;
  // Asks a running child to end (SIGTERM) and does not wait. False, and nothing is signalled, when
  // it has ended already (it is reaped, so a process id the system gave out again is never hit),
  // was released, or the signal failed.
  virtual bool terminate() = 0;
  // Gives the child up: it goes on running, is never signalled from here, and is reaped in the
  // background once it ends. Afterwards isRunning is false and exitCode empty.
  virtual void release() = 0;
};

}  // namespace quillo::platform
