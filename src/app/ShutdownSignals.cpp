/*
 * Turns SIGTERM and SIGINT into the call of a function on an ordinary thread. The signal handler
 * stores the number in g_requested and writes it as one byte to a pipe; the watcher thread blocks
 * on the other end, logs the signal and runs g_handler under g_handlerMutex. The pipe must be open
 * for as long as the signal handler is installed, which sets the order of steps in install and
 * uninstall.
 */
#include "app/ShutdownSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include "logging/Log.h"

namespace pryden {

namespace {

constexpr int watchedSignals[] = {SIGTERM, SIGINT};
// Written to the pipe to end the watcher; no signal has this number.
constexpr unsigned char stopWatching = 0;

std::atomic<int> g_requested{0};
int g_pipe[2] = {-1, -1};
std::thread g_watcher;
std::mutex g_handlerMutex;
std::function<void()> g_handler;

const char* signalName(int number) {
  switch (number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "signal";
  }
}

void onShutdownSignal(int number) {
  int expected = 0;
  // Only the first signal swaps 0 for its number; the exchange fails for later ones, even of the
  // other kind.
  if (!g_requested.compare_exchange_strong(expected, number)) {
    // Asked again while the orderly end runs: the user insists.
    ::signal(number, SIG_DFL);
    ::raise(number);
    // The raised signal is blocked while its own handler runs, so the default action ends the
    // process on return from here.
    return;
  }
  // write may change errno, which the interrupted code could be about to read.
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  (void)!::write(g_pipe[1], &byte, 1);
  errno = savedErrno;
}

void callHandler() {
  std::lock_guard lock(g_handlerMutex);
  if (g_handler) {
    g_handler();
  }
}

void watch() {
  for (;;) {
    unsigned char byte = stopWatching;
    const ssize_t got = ::read(g_pipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0 || byte == stopWatching) {
      return;
    }
    LOG(INFO) << "[App] Received " << signalName(byte) << ": shutting down";
    callHandler();
  }
}

}  // namespace

bool ShutdownSignals::install() {
  if (g_watcher.joinable()) {
    return true;
  }
  if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
    LOG(WARNING) << "[App] SIGTERM and SIGINT keep their default action: no pipe (" << std::strerror(errno) << ")";
    return false;
  }
  try {
    g_watcher = std::thread(watch);
  } catch (const std::system_error& error) {
    LOG(WARNING) << "[App] SIGTERM and SIGINT keep their default action: " << error.what();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  struct sigaction action {};
  action.sa_handler = onShutdownSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : watchedSignals) {
    ::sigaction(number, &action, nullptr);
  }
  return true;
}

void ShutdownSignals::uninstall() {
  if (!g_watcher.joinable()) {
    return;
  }
  // Signals first, so that no handler writes to the pipe once it is closed below.
  for (const int number : watchedSignals) {
    ::signal(number, SIG_DFL);
  }
  const unsigned char byte = stopWatching;
  (void)!::write(g_pipe[1], &byte, 1);
  g_watcher.join();
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  setRequestHandler(nullptr);
}

bool ShutdownSignals::isRequested() { return g_requested.load() != 0; }

int ShutdownSignals::requestedSignal() { return g_requested.load(); }

// The function is stored before the request is looked at, so a signal arriving in between is not
// lost. Both threads may then call the function, so it must bear a second call. It must not call
// setRequestHandler itself, which would lock the same mutex again.
void ShutdownSignals::setRequestHandler(std::function<void()> handler) {
  {
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
  }
  if (isRequested()) {
    callHandler();
  }
}

}  // namespace pryden
