/*
 * Writes one report when the process dies from a crash signal or a FATAL log record, then lets the
 * process end. CrashHandler::start does the preparation in ordinary code: it opens the folder,
 * formats the annotations and fills g_state, and only then installs the handlers. Signals arrive
 * in onCrashSignal and FATAL records in onFatalRecord; both go through writeReport, and the shared
 * reporting flag lets just the first of them write. Code reached from the signal handler builds
 * its text in Line's fixed buffer and must not allocate or take locks.
 */
#include "app/CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logging/Log.h"
#include "platform/PrivateFiles.h"

namespace pryden {

namespace {

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Upper bound of the backtrace; frames beyond it are left out of the report.
constexpr int maxFrames = 64;
constexpr std::size_t folderTextCapacity = 4096;
// Big enough for the report writer and backtrace()'s unwinder on an overflowed stack.
constexpr std::size_t alternateStackSize = 256 * 1024;

// Everything the signal handler reads, set up before it is installed and never freed.
struct HandlerState {
  // Set as the last step of a successful start, and what isRunning reports.
  std::atomic<bool> running{false};
  // Never reset once set, so a process writes at most one report.
  std::atomic<bool> reporting{false};
  // The open database folder, which lets the handler create the report relative to it without
  // resolving the path again; -1 until start opens it.
  int databaseFd = -1;
  char databaseText[folderTextCapacity] = {};
  char annotations[CrashHandler::annotationCapacity] = {};
  std::size_t annotationsLength = 0;
  // Indexed by signal number, not by position in crashSignals, so chain can look up the earlier
  // handler directly.
  struct sigaction previous[NSIG] = {};
  void* alternateStack = nullptr;
};

// Global because a signal handler gets no pointer of its own to reach its data by.
HandlerState g_state;

// Async-signal-safe text building on a fixed buffer.
class Line {
public:
  // Text beyond the 512 bytes of the buffer is cut off silently; longer pieces have to go through
  // writeAll directly.
  void text(const char* value) {
    for (; *value != '\0' && m_length < sizeof m_buffer; ++value) {
      m_buffer[m_length++] = *value;
    }
  }
  // Collects the digits from the lowest up, pads with zeros and then copies them in reverse: 31 in
  // base 16 with minDigits 4 gives "001f". The do loop runs at least once, so zero prints as "0".
  void number(unsigned long long value, unsigned base = 10, int minDigits = 1) {
    char digits[32];
    int count = 0;
    do {
      digits[count++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value != 0 && count < 32);
    while (count < minDigits && count < 32) {
      digits[count++] = '0';
    }
    while (count > 0 && m_length < sizeof m_buffer) {
      m_buffer[m_length++] = digits[--count];
    }
  }
  void signedNumber(long long value) {
    if (value < 0) {
      text("-");
      // Negating the smallest long long would overflow, so one is added before the negation and
      // again after it, in unsigned arithmetic: -6 becomes 5, then 6.
      number(static_cast<unsigned long long>(-(value + 1)) + 1);
    } else {
      number(static_cast<unsigned long long>(value));
    }
  }
  const char* data() const { return m_buffer; }
  std::size_t size() const { return m_length; }
  // Terminated for use as a file name.
  const char* c_str() {
    // Overwrites the last byte when the buffer is full. The terminator isn't counted in m_length,
    // so text can still be appended afterwards.
    m_buffer[m_length < sizeof m_buffer ? m_length : sizeof m_buffer - 1] = '\0';
    return m_buffer;
  }

private:
  char m_buffer[512];
  std::size_t m_length = 0;
};

// write() may take only part of the data or be interrupted by a signal, so it goes on from where
// it stopped. On any other failure it gives up silently, as the handler has nobody to report to.
void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void writeLine(int fd, Line& line) {
  line.text("\n");
  writeAll(fd, line.data(), line.size());
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
  }
  return "signal";
}

// A new file of the user's only: O_EXCL, so nothing planted under the name is ever written through.
int openReport(Line& name) {
  // Read once before the loop, so between attempts only the suffix changes: process 4242 tries
  // "crash-<seconds>-4242.txt", then "crash-<seconds>-4242-1.txt", and so on up to 99.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    name = Line();
    name.text(CrashHandler::reportPrefix);
    name.number(static_cast<unsigned long long>(now.tv_sec));
    name.text("-");
    name.number(static_cast<unsigned long long>(getpid()));
    if (attempt > 0) {
      name.text("-");
      name.number(attempt);
    }
    name.text(".txt");
    const int fd = openat(g_state.databaseFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name already taken is worth another attempt; any other error ends the search and goes
    // back as a negative descriptor.
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

// Callers must have won the reporting flag first. A signal comes with info and no cause; a FATAL
// record comes with a cause and null info, which leaves out the code and address lines.
void writeReport(int signal, const siginfo_t* info, std::string_view cause = {}) {
  Line name;
  const int fd = openReport(name);
  if (fd >= 0) {
    Line line;
    line.text("Kalvo crash report");
    writeLine(fd, line);
    line = Line();
    line.text("signal: ");
    line.text(signalName(signal));
    line.text(" (");
    line.number(static_cast<unsigned>(signal));
    line.text(")");
    writeLine(fd, line);
    if (info != nullptr) {
      line = Line();
      line.text("code: ");
      line.signedNumber(info->si_code);
      writeLine(fd, line);
      line = Line();
      line.text("address: 0x");
      // Two hex digits per byte of a pointer, so on a 64-bit system a null address prints as
      // sixteen zeros.
      line.number(reinterpret_cast<std::uintptr_t>(info->si_addr), 16, 2 * sizeof(void*));
      writeLine(fd, line);
    }
    if (!cause.empty()) {
      line = Line();
      line.text("cause: ");
      // The cause can be longer than a Line holds, so it is written straight from its own memory
      // between the label and the line end.
      writeAll(fd, line.data(), line.size());
      writeAll(fd, cause.data(), cause.size());
      line = Line();
      writeLine(fd, line);
    }
    line = Line();
    line.text("pid: ");
    line.number(static_cast<unsigned long long>(getpid()));
    writeLine(fd, line);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    line = Line();
    line.text("time: ");
    line.signedNumber(now.tv_sec);
    writeLine(fd, line);
    // Formatted at start with a line end after each entry, so the block goes out as it is.
    writeAll(fd, g_state.annotations, g_state.annotationsLength);
    line = Line();
    line.text("backtrace:");
    writeLine(fd, line);
    void* frames[maxFrames];
    // The lines above have already gone out through write(), so they stay in the file even if
    // walking a damaged stack faults here. backtrace_symbols_fd writes directly to the descriptor,
    // whereas backtrace_symbols would allocate.
    const int count = backtrace(frames, maxFrames);
    backtrace_symbols_fd(frames, count, fd);
    fsync(fd);
    close(fd);
  }
  Line message;
  if (fd >= 0) {
    message.text("Kalvo crashed (");
    message.text(signalName(signal));
    message.text("); report written to ");
    writeAll(STDERR_FILENO, message.data(), message.size());
    // The folder's path may be up to 4095 bytes long and would be cut in a Line, so the message
    // goes out in three parts: the text, the folder, then "/" and the file name.
    writeAll(STDERR_FILENO, g_state.databaseText, std::strlen(g_state.databaseText));
    message = Line();
    message.text("/");
    message.text(name.c_str());
  } else {
    message.text("Kalvo crashed (");
    message.text(signalName(signal));
    message.text("); the crash report could not be written");
  }
  writeLine(STDERR_FILENO, message);
}

// The handler installed before ours runs next (the log's report and flush); then the default action.
void chain(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_state.previous[signal];
  // The flag tells which of the two handler forms was stored, and so which arguments it expects.
  // SIG_DFL and SIG_IGN are markers, not functions, and must not be called.
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    if (previous.sa_sigaction != nullptr) {
      previous.sa_sigaction(signal, info, context);
    }
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
  }
  ::signal(signal, SIG_DFL);
  // Inside the handler the signal is blocked, so this one stays pending until onCrashSignal
  // returns and then ends the process by the default action.
  raise(signal);
}

void onCrashSignal(int signal, siginfo_t* info, void* context) {
  // A fault inside the report (or on a second thread) skips straight to the next handler.
  if (!g_state.reporting.exchange(true)) {
    writeReport(signal, info);
  }
  chain(signal, info, context);
}

// A FATAL record (a failed CHECK) ends the program with abort() after the log was flushed; the
// log's default restores SIGABRT's default action first, which would skip the report.
void onFatalRecord(const quillo::logging::LogMessage& message) {
  // Uses the same flag as onCrashSignal, so a crash and a FATAL record don't both write a report.
  if (!g_state.reporting.exchange(true)) {
    const std::string cause = "FATAL record at " + message.file + ":" + std::to_string(message.line) + ": " +
                              message.text.substr(0, 2000);
    writeReport(SIGABRT, nullptr, cause);
  }
  ::signal(SIGABRT, SIG_DFL);
  // SIGABRT has its default action again, so abort() ends the process without entering
  // onCrashSignal.
  std::abort();
}

bool formatAnnotations(const CrashHandlerOptions& options, std::string& error) {
  // The backtrace gives offsets into the executable; naming it lets them be resolved afterwards.
  std::error_code ignored;
  // If the link can't be read the path is empty, and the line stays without a name instead of
  // failing the start.
  std::string text = "executable: " + std::filesystem::read_symlink("/proc/self/exe", ignored).string() + "\n";
  for (const auto& [key, value] : options.annotations) {
    text += key + ": " + value + "\n";
  }
  // Counts the executable line too and refuses a text that fills the buffer: 4095 bytes fit, 4096
  // don't. Nothing has been copied at this point.
  if (text.size() >= sizeof g_state.annotations) {
    error = "the annotations take " + std::to_string(text.size()) + " bytes, more than " +
            std::to_string(sizeof g_state.annotations - 1);
    return false;
  }
  std::memcpy(g_state.annotations, text.data(), text.size());
  g_state.annotationsLength = text.size();
  return true;
}

bool installHandlers(std::string& error) {
  // Kept when a start fails, so a later attempt reuses the block instead of allocating another.
  if (g_state.alternateStack == nullptr) {
    g_state.alternateStack = std::malloc(alternateStackSize);
  }
  stack_t stack{};
  stack.ss_sp = g_state.alternateStack;
  stack.ss_size = alternateStackSize;
  if (g_state.alternateStack == nullptr || sigaltstack(&stack, nullptr) != 0) {
    error = std::string("no alternate signal stack (") + std::strerror(errno) + ")";
    return false;
  }
  // backtrace() loads its unwinder on first use, which allocates: do that now, not in the handler.
  void* frame[1];
  (void)backtrace(frame, 1);
  struct sigaction action {};
  action.sa_sigaction = onCrashSignal;
  // SA_SIGINFO selects the handler form with the fault details; SA_ONSTACK makes it run on the
  // alternate stack where the thread has one.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // Blocks all the crash signals on the thread while the handler runs, not only the one being
  // handled.
  for (int signal : crashSignals) {
    sigaddset(&action.sa_mask, signal);
  }
  for (int signal : crashSignals) {
    if (sigaction(signal, &action, &g_state.previous[signal]) != 0) {
      error = std::string("signal handler refused (") + std::strerror(errno) + ")";
      // Puts back the handlers replaced so far and stops at the refused signal, whose previous
      // entry was not filled. If SIGFPE is refused, SIGSEGV and SIGBUS are restored.
      for (int installed : crashSignals) {
        if (installed == signal) {
          break;
        }
        (void)sigaction(installed, &g_state.previous[installed], nullptr);
      }
      return false;
    }
  }
  return true;
}

}  // namespace

bool CrashHandler::start(const CrashHandlerOptions& options) {
  if (g_state.running.load()) {
    LOG(WARNING) << "Could not start crashpad handler! (it runs already, writing to " << g_state.databaseText << ")";
    return false;
  }
  const auto folderText = options.databaseFolder.string();
  std::string error;
  // A folder failure brings its own reason in error; an empty one therefore means the length check
  // failed. The path must stay below the capacity to leave room for its terminator.
  if (!quillo::platform::ensurePrivateFolders(options.databaseFolder, error) || folderText.size() >= folderTextCapacity) {
    if (error.empty()) {
      error = "the path is too long";
    }
    LOG(WARNING) << "Could not initiate CrashReportDatabase at: " << folderText << " (" << error << ")";
    return false;
  }
  if (!formatAnnotations(options, error)) {
    LOG(WARNING) << "Could not start crashpad handler! (" << error << ")";
    return false;
  }
  // Refuses a final path component that is a symbolic link or no folder. The descriptor stays open
  // for the handler while it runs, but isn't passed on to programs started by exec.
  const int fd = open(options.databaseFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    LOG(WARNING) << "Could not initiate CrashReportDatabase at: " << folderText << " (" << std::strerror(errno) << ")";
    return false;
  }
  // The descriptor and the text have to be in place before installHandlers, because a signal may
  // arrive as soon as the first handler is set.
  g_state.databaseFd = fd;
  std::memcpy(g_state.databaseText, folderText.c_str(), folderText.size() + 1);
  if (!installHandlers(error)) {
    // Undoes the state set above, so a failed start leaves no open descriptor behind.
    close(fd);
    g_state.databaseFd = -1;
    g_state.databaseText[0] = '\0';
    LOG(WARNING) << "Could not start crashpad handler! (" << error << ")";
    return false;
  }
  // Hooked up only once the signal handlers are in, so a failed start leaves the log's own fatal
  // handling untouched.
  quillo::logging::setFatalHandler(onFatalRecord);
  g_state.running.store(true);
  return true;
}

bool CrashHandler::isRunning() {
  return g_state.running.load();
}

std::filesystem::path CrashHandler::databaseFolder() {
  // Depends on the running flag rather than on the text, which is filled in before the start has
  // succeeded.
  return isRunning() ? std::filesystem::path(g_state.databaseText) : std::filesystem::path();
}

bool startCrashHandler(const std::filesystem::path& databaseFolder, const std::string& buildVersionText) {
  CrashHandlerOptions options;
  options.databaseFolder = databaseFolder;
  options.annotations.emplace_back(CrashHandler::buildAnnotationKey, buildVersionText);
  return CrashHandler::start(options);
}

}  // namespace pryden
