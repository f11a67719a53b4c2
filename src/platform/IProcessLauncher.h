#pragma once

// Starts programs: the real one (processLauncher()) spawns them, a test installs a recording fake.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/IChildProcess.h"

namespace quillo::platform {

struct ProcessLaunch {
  // An absolute path to a regular, executable file; never looked up on PATH.
  std::filesystem::path program;
  // The arguments after the program's own name (which is the path), each passed as it is.
  std::vector<std::string> arguments;
  // The child's working folder; empty: this process's.
  std::filesystem::path workingFolder;
};

class IProcessLauncher {
public:
  virtual ~IProcessLauncher() = default;

  // The started child, or empty when the launch was refused or failed; then `error` says why.
  [[nodiscard]] virtual std::unique_ptr<IChildProcess> launch(const ProcessLaunch& launch, std::string& error) = 0;
};

}  // namespace quillo::platform
