#pragma once

#include <functional>
#include <memory>

#include "logging/ILogSink.h"

namespace quillo::logging {

namespace detail {
class DispatchSink;
}

// The process-wide asynchronous log worker: records are queued by any thread and handed to the
// sinks, in order, on one worker thread. Nothing queued is dropped (a full queue blocks the caller).
class LogWorker {
public:
  // Starts the worker when it is not running yet and returns it.
  static LogWorker& start();
  // The running worker, or null before `start` and after `shutdown`. The pointer is valid until
  // `shutdown`; keep it only where no other thread can shut the worker down meanwhile.
  static LogWorker* instance();
  // Flushes every sink and stops the worker; records logged afterwards go to standard error.
  // Records other threads submit meanwhile either reach the worker before it stops or go to
  // standard error: none reaches a deleted worker.
  static void shutdown();

  ~LogWorker();
  LogWorker(const LogWorker&) = delete;
  LogWorker& operator=(const LogWorker&) = delete;

  void addSink(std::shared_ptr<ILogSink> sink);
  void removeSink(const std::shared_ptr<ILogSink>& sink);

  // Records below this level are discarded before they are queued.
  void setLevel(Level level);
  Level level() const;

  // Queues one record. `file` and `function` must outlive the program (string literals): the queue
  // keeps them as pointers.
  void post(Level level, const char* file, int line, const char* function, const std::string& text);
  // Returns once every record queued before the call has reached every sink and the sinks flushed.
  void flush();

private:
  LogWorker();
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Called after a FATAL record has been flushed. The default restores SIGABRT's default action and
// aborts; tests replace it to observe the record. An empty function restores the default.
using FatalHandler = std::function<void(const LogMessage&)>;
void setFatalHandler(FatalHandler handler);

// Installs handlers for SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS and SIGTERM. On such a signal the
// report ("Received fatal signal SIGSEGV(11)" and the stack) goes to standard error first, then a
// crash reporter thread (started by the first call) logs it as a FATAL record with a symbolised stack
// and flushes the log; after at most about 2 s the signal takes its default effect, even when the
// fault came from the log worker or from a thread holding one of its locks.
void installFatalSignalHandlers();

// True when a record of this level would be kept.
bool isEnabled(Level level);
// Queues one record (or writes it to standard error when no worker runs); FATAL also ends the program.
void submit(Level level, const char* file, int line, const char* function, std::string text);

}  // namespace quillo::logging
