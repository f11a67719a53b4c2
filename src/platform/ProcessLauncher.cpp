/*
 * Keeps one process-wide pointer to the launcher in use and falls back to one that spawns real
 * programs while the pointer is null.
 */
#include "platform/ProcessLauncher.h"

#include <atomic>

#include "platform/SpawnedProcess.h"

namespace quillo::platform {

namespace {

class SpawnLauncher final : public IProcessLauncher {
public:
  std::unique_ptr<IChildProcess> launch(const ProcessLaunch& launch, std::string& error) override {
    return SpawnedProcess::start(launch, error);
  }
};

std::atomic<IProcessLauncher*>& installedLauncher() {
  static std::atomic<IProcessLauncher*> launcher{nullptr};
  return launcher;
}

}  // namespace

IProcessLauncher& processLauncher() {
  static SpawnLauncher real;
  IProcessLauncher* installed = installedLauncher().load();
  return installed != nullptr ? *installed : real;
}

IProcessLauncher* installProcessLauncher(IProcessLauncher* launcher) {
  // A single atomic step swaps and reads, so no install by another thread slips in between
  // unnoticed.
  return installedLauncher().exchange(launcher);
}

}  // namespace quillo::platform
