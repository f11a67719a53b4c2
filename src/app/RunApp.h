#pragma once

// The start and end of the standalone program: logging, the version line, the single-instance
// lock, the command line, the crash handler, one run of the application object, then release.
// With "-h" or "--help" it prints the usage to standard output and returns 0 before any of that.
// Main thread.

namespace pryden {

// What the program returns to whoever started it (the plug-in tells a refused start this way).
enum class ExitCode : int {
  Success = 0,
  SecondInstance = 2,      // another instance holds the single-instance lock
  EngineFailure = 3,       // the window, context or renderer could not be set up
  LockUnavailable = 4,     // the single-instance lock could not be created at all
};

// The program: argc and argv as main receives them. Returns the exit code.
int runApp(int argc, char** argv);

}  // namespace pryden
