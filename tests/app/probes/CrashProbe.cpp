// Started by the crash handler tests: installs the log's fatal-signal handlers (without a log
// worker, so records go to standard error), then the crash handler on the folder given, then does what the second argument says.
//   crash-probe <database folder> segv|abort|twice

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/AppVersion.h"
#include "app/CrashHandler.h"
#include "logging/Log.h"

namespace {

[[gnu::noinline]] void writeThroughNull(volatile int* target) {
  *target = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <database folder> segv|abort|twice\n", argv[0]);
    return 2;
  }
  quillo::logging::installFatalSignalHandlers();
  const std::string build = pryden::applicationVersion().toString();
  if (!pryden::startCrashHandler(argv[1], build)) {
    return 3;
  }
  std::fprintf(stderr, "crash handler started\n");
  if (std::strcmp(argv[2], "segv") == 0) {
    writeThroughNull(nullptr);
  } else if (std::strcmp(argv[2], "abort") == 0) {
    std::abort();
  } else if (std::strcmp(argv[2], "twice") == 0) {
    const bool again = pryden::startCrashHandler(argv[1], build);
    return again ? 4 : 0;
  }
  return 5;
}
