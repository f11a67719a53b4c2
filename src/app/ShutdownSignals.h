#pragma once

// SIGTERM (a service manager stopping the program, `kill`) and SIGINT (Ctrl+C) end the program the
// way closing its window does: the main loop stops after the frame it is in, the listener stops
// accepting and drops open uploads, the settings are stored, and the process exits 0 without a
// crash report. A second such signal while that runs ends the process at once. Fatal signals
// (SIGSEGV and the others) keep their crash path.
//
// The handler only records the signal and wakes a watcher thread of its own (nothing else is safe
// inside a signal handler); the watcher logs it and calls the request function the application set.

#include <functional>

namespace pryden {

class ShutdownSignals {
public:
  // Takes SIGTERM and SIGINT over (from the log's fatal-signal handlers, installed before) and
  // starts the watcher. Main thread, once; false (logged) when it could not.
  [[nodiscard]] static bool install();
  // Gives both signals back to their default action and ends the watcher. Main thread.
  static void uninstall();

  static bool isRequested();
  // The first signal that asked; 0 before.
  static int requestedSignal();
  // What to do when asked: called on the watcher thread, or at once on this thread when a signal
  // came before. Empty: nothing (the request is kept). Replaces the function set before, and
  // returns once a call of the old one has finished.
  static void setRequestHandler(std::function<void()> handler);
};

}  // namespace pryden
