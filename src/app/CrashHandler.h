#pragma once

// Crash reports without a separate handler process: a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) makes the process write one report file into its private crash database folder
// (the signal, the fault address, the executable, the annotations and a backtrace) before anything else happens.
// The handler then hands the signal to whatever handler was installed before it (the log's, which
// reports the signal in the log and flushes it) and finally to the default action, which ends the
// process. So it must be started after the log's fatal-signal handlers (installing those again
// later would put them in its place).
// A FATAL log record (a failed CHECK), which ends the program by abort() once the log is flushed,
// is reported too, with the record as its cause: the handler takes the log's fatal-record hook.
//
// Inside the signal handler only async-signal-safe calls are made: the database folder is opened
// and the annotations are formatted at start, and the backtrace is resolved from the symbol table
// the executable exports (addresses only for the rest). Reports are never uploaded. The handler runs
// on an alternate stack on the thread that started it (so an overflow of that thread's stack is
// reported too); on other threads it runs on the faulting thread's stack.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pryden {

struct CrashHandlerOptions {
  std::filesystem::path databaseFolder;
  // Written into every report as "<key>: <value>" lines, in this order.
  std::vector<std::pair<std::string, std::string>> annotations;
};

class CrashHandler {
public:
  static constexpr const char* buildAnnotationKey = "KV::build";
  // Bytes of all annotation lines together, the executable's path included.
  static constexpr std::size_t annotationCapacity = 4096;

  // Creates the database folder (mode 0700, with missing parents; a folder that is not the
  // user's own is refused) and installs the handler for the process. On failure logs "Could not
  // initiate CrashReportDatabase at: <folder>" (the folder) or "Could not start crashpad handler!"
  // (the handler: already started, annotations too long, or the system refused) with the reason,
  // and gives false; the process then runs without crash reports. Main thread, once.
  [[nodiscard]] static bool start(const CrashHandlerOptions& options);

  static bool isRunning();
  // The folder reports are written to; empty while not running.
  static std::filesystem::path databaseFolder();
  // Names of report files start with this and end with ".txt".
  static constexpr const char* reportPrefix = "crash-";
};

// Starts the handler with the database folder and the one annotation "KV::build" = the version
// text of the build.
[[nodiscard]] bool startCrashHandler(const std::filesystem::path& databaseFolder, const std::string& buildVersionText);

}  // namespace pryden
