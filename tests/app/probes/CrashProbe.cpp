// Started by the crash handler tests: installs the log's fatal-signal handlers, then the crash
// handler on the folder given, then does what the second argument says. With a third argument
// the log goes to a file in that folder, otherwise (no log worker) to standard error.
//   crash-probe <database folder> segv|abort|check|twice [log folder]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/AppVersion.h"
#include "app/CrashHandler.h"
#include "logging/FileSink.h"
#include "logging/Log.h"

namespace {

[[gnu::noinline]] void writeThroughNull(volatile int* target) {
  *target = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <database folder> segv|abort|check|twice [log folder]\n", argv[0]);
    return 2;
  }
  if (argc > 3) {
    quillo::logging::LogWorker::start().addSink(std::make_shared<quillo::logging::FileSink>("CrashProbe", argv[3]));
  }
  quillo::logging::installFatalSignalHandlers();
  const std::string build = pryden::applicationVersion().toString();
  if (!pryden::startCrashHandler(argv[1], build)) {
    quillo::logging::LogWorker::shutdown();
    return 3;
  }
  std::fprintf(stderr, "crash handler started\n");
  if (std::strcmp(argv[2], "segv") == 0) {
    writeThroughNull(nullptr);
  } else if (std::strcmp(argv[2], "abort") == 0) {
    std::abort();
  } else if (std::strcmp(argv[2], "check") == 0) {
    CHECK(argc < 0) << "on purpose";
  } else if (std::strcmp(argv[2], "twice") == 0) {
    const bool again = pryden::startCrashHandler(argv[1], build);
    quillo::logging::LogWorker::shutdown();
    return again ? 4 : 0;
  }
  quillo::logging::LogWorker::shutdown();
  return 5;
}
