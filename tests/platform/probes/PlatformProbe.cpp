// A child process for the platform tests. Modes:
//   args <file>                 writes its working folder and each argument, each ended by a NUL
//                               byte, to <file> (complete once it appears), and exits 0
//   exit <code>                 exits with <code>
//   sleep                       waits until it is killed
//   hold-lock <name> <ready>    takes the named lock, writes "acquired" (or the error) to <ready>,
//                               and waits until it is killed
//   debugger                    exits 1 when it sees a debugger attached, else 0
//   traced-debugger             makes its parent its tracer first (2 when that is refused), then
//                               exits as "debugger" does

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <sys/ptrace.h>
#include <unistd.h>

#include "platform/Debugger.h"
#include "platform/NamedLock.h"

namespace {

void writeComplete(const std::filesystem::path& file, const std::string& contents) {
  const auto temporary = file.string() + ".tmp";
  std::ofstream(temporary, std::ios::binary) << contents;
  std::filesystem::rename(temporary, file);
}

[[noreturn]] void waitForever() {
  while (true) {
    pause();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "args" && argc > 2) {
    std::string contents = std::filesystem::current_path().string();
    contents += '\0';
    for (int i = 3; i < argc; ++i) {
      contents += argv[i];
      contents += '\0';
    }
    writeComplete(argv[2], contents);
    return 0;
  }
  if (mode == "exit" && argc > 2) {
    return std::atoi(argv[2]);
  }
  if (mode == "sleep") {
    waitForever();
  }
  if (mode == "hold-lock" && argc > 3) {
    quillo::platform::NamedLock lock;
    const auto result = lock.tryAcquire(argv[2]);
    writeComplete(argv[3], result == quillo::platform::LockResult::Acquired ? "acquired" : "failed: " + lock.lastError());
    waitForever();
  }
  if (mode == "traced-debugger") {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      return 2;
    }
    return quillo::platform::isDebuggerAttached() ? 1 : 0;
  }
  if (mode == "debugger") {
    return quillo::platform::isDebuggerAttached() ? 1 : 0;
  }
  std::fprintf(stderr, "platformProbe: unknown mode\n");
  return 64;
}
