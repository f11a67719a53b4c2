#pragma once

// The launcher the process starts programs with: SpawnedProcess, unless a test installed a fake.

#include "platform/IProcessLauncher.h"

namespace quillo::platform {

// The installed launcher, else the real one (SpawnedProcess::start). Any thread.
IProcessLauncher& processLauncher();

// Installs a launcher for this copy of the library (nullptr: the real one again) and returns the
// one installed before. The caller keeps it alive while installed. For tests.
IProcessLauncher* installProcessLauncher(IProcessLauncher* launcher);

}  // namespace quillo::platform
