#include "logging/LogWorker.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <execinfo.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <boost/stacktrace/frame.hpp>
#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/sinks/base_sink.h>

namespace quillo::logging {

namespace {

spdlog::level::level_enum toSpd(Level level) {
  switch (level) {
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warning: return spdlog::level::warn;
    case Level::Fatal: return spdlog::level::critical;
  }
  return spdlog::level::info;
}

Level fromSpd(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug: return Level::Debug;
    case spdlog::level::info: return Level::Info;
    case spdlog::level::warn:
    case spdlog::level::err: return Level::Warning;
    default: return Level::Fatal;
  }
}

const char* baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

std::mutex g_workerMutex;
std::atomic<LogWorker*> g_worker{nullptr};
// Calls that may be using the published worker right now; shutdown waits for them to end.
std::atomic<int> g_workerUsers{0};
std::atomic<int> g_level{static_cast<int>(Level::Debug)};
std::mutex g_fatalMutex;
FatalHandler g_fatalHandler;

void defaultFatal(const LogMessage&) {
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

// The published worker for the span of one call: `shutdown` unpublishes the worker and then waits
// until no call holds it before it deletes it, so a record submitted meanwhile never reaches a
// deleted worker. Counting first and loading second (both sequentially consistent) closes the window.
class WorkerUse {
public:
  WorkerUse() {
    g_workerUsers.fetch_add(1);
    m_worker = g_worker.load();
  }
  ~WorkerUse() { g_workerUsers.fetch_sub(1); }
  WorkerUse(const WorkerUse&) = delete;
  WorkerUse& operator=(const WorkerUse&) = delete;

  LogWorker* get() const { return m_worker; }

private:
  LogWorker* m_worker = nullptr;
};

}  // namespace

namespace detail {

// The one spdlog sink: turns spdlog's records back into ours and hands them to our sinks.
class DispatchSink : public spdlog::sinks::base_sink<std::mutex> {
public:
  void add(std::shared_ptr<ILogSink> sink) {
    std::lock_guard lock(m_sinksMutex);
    m_sinks.push_back(std::move(sink));
  }
  void remove(const std::shared_ptr<ILogSink>& sink) {
    std::lock_guard lock(m_sinksMutex);
    std::erase(m_sinks, sink);
  }
  std::uint64_t flushCount() {
    std::unique_lock lock(m_flushMutex);
    return m_flushes;
  }
  void waitForFlush(std::uint64_t target) {
    std::unique_lock lock(m_flushMutex);
    m_flushed.wait(lock, [&] { return m_flushes >= target; });
  }

protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    LogMessage message;
    message.level = fromSpd(msg.level);
    message.file = msg.source.filename ? msg.source.filename : "";
    message.line = msg.source.line;
    message.function = msg.source.funcname ? msg.source.funcname : "";
    message.text.assign(msg.payload.data(), msg.payload.size());
    message.time = msg.time;
    message.threadId = msg.thread_id;
    for (const auto& sink : snapshot()) {
      sink->receive(message);
    }
  }

  void flush_() override {
    for (const auto& sink : snapshot()) {
      sink->flush();
    }
    // Notified under the lock: a waiter that returns may delete this sink (the worker's last
    // flush), and must not find this thread still inside the notification.
    std::lock_guard lock(m_flushMutex);
    ++m_flushes;
    m_flushed.notify_all();
  }

private:
  std::vector<std::shared_ptr<ILogSink>> snapshot() {
    std::lock_guard lock(m_sinksMutex);
    return m_sinks;
  }

  std::mutex m_sinksMutex;
  std::vector<std::shared_ptr<ILogSink>> m_sinks;
  std::mutex m_flushMutex;
  std::condition_variable m_flushed;
  std::uint64_t m_flushes = 0;
};

}  // namespace detail

struct LogWorker::Impl {
  std::shared_ptr<spdlog::details::thread_pool> pool;
  std::shared_ptr<detail::DispatchSink> dispatch;
  std::shared_ptr<spdlog::async_logger> logger;
  std::mutex flushMutex;
  std::uint64_t flushRequests = 0;
};

LogWorker::LogWorker() : m_impl(std::make_unique<Impl>()) {
  // One worker thread keeps the records in the order they were queued.
  m_impl->pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
  m_impl->dispatch = std::make_shared<detail::DispatchSink>();
  m_impl->logger = std::make_shared<spdlog::async_logger>("kalvo", m_impl->dispatch, m_impl->pool,
                                                          spdlog::async_overflow_policy::block);
  m_impl->logger->set_level(spdlog::level::trace);
  m_impl->logger->flush_on(spdlog::level::off);
}

LogWorker::~LogWorker() {
  flush();
  // The worker thread ends (the pool joins it) before the logger and the sinks it calls go, so they
  // are released here and not by the worker's last record.
  m_impl->pool.reset();
  m_impl->logger.reset();
}

LogWorker& LogWorker::start() {
  std::lock_guard lock(g_workerMutex);
  if (LogWorker* worker = g_worker.load()) {
    return *worker;
  }
  // Deliberately never freed at exit: statics destroyed after it may still log.
  auto* worker = new LogWorker();
  g_worker.store(worker);
  static bool flushAtExit = [] {
    std::atexit([] {
      const WorkerUse use;
      if (LogWorker* w = use.get()) {
        w->flush();
      }
    });
    return true;
  }();
  (void)flushAtExit;
  return *worker;
}

LogWorker* LogWorker::instance() {
  return g_worker.load();
}

void LogWorker::shutdown() {
  std::lock_guard lock(g_workerMutex);
  LogWorker* worker = g_worker.exchange(nullptr);
  if (worker == nullptr) {
    return;
  }
  // Submissions that took the worker before it was unpublished finish with it first.
  while (g_workerUsers.load() != 0) {
    std::this_thread::yield();
  }
  delete worker;
}

void LogWorker::addSink(std::shared_ptr<ILogSink> sink) {
  if (sink) {
    m_impl->dispatch->add(std::move(sink));
  }
}

void LogWorker::removeSink(const std::shared_ptr<ILogSink>& sink) {
  flush();
  m_impl->dispatch->remove(sink);
}

void LogWorker::setLevel(Level level) {
  g_level.store(static_cast<int>(level));
}

Level LogWorker::level() const {
  return static_cast<Level>(g_level.load());
}

void LogWorker::post(Level level, const char* file, int line, const char* function, const std::string& text) {
  m_impl->logger->log(spdlog::source_loc{file, line, function}, toSpd(level), "{}", text);
}

void LogWorker::flush() {
  std::uint64_t target = 0;
  {
    std::lock_guard lock(m_impl->flushMutex);
    target = ++m_impl->flushRequests;
    m_impl->logger->flush();
  }
  m_impl->dispatch->waitForFlush(target);
}

void setFatalHandler(FatalHandler handler) {
  std::lock_guard lock(g_fatalMutex);
  g_fatalHandler = std::move(handler);
}

bool isEnabled(Level level) {
  return static_cast<int>(level) >= g_level.load() || level == Level::Fatal;
}

void submit(Level level, const char* file, int line, const char* function, std::string text) {
  const char* fileName = baseName(file);
  {
    const WorkerUse use;
    if (LogWorker* worker = use.get()) {
      worker->post(level, fileName, line, function, text);
    } else if (level == Level::Warning || level == Level::Fatal) {
      std::fprintf(stderr, "%s [%s:%d %s] %s\n", levelName(level), fileName, line, function, text.c_str());
    }
  }
  if (level != Level::Fatal) {
    return;
  }
  LogMessage message{level, fileName, line, function, std::move(text), std::chrono::system_clock::now(), 0};
  {
    const WorkerUse use;
    if (LogWorker* worker = use.get()) {
      worker->flush();
      std::fprintf(stderr, "%s\n", message.toString().c_str());
    }
  }
  FatalHandler handler;
  {
    std::lock_guard lock(g_fatalMutex);
    handler = g_fatalHandler;
  }
  if (handler) {
    handler(message);
  } else {
    defaultFatal(message);
  }
}

namespace {

// The fatal-signal path. The handler itself only makes async-signal-safe calls: it writes the report
// to standard error with write(2), wakes the crash reporter thread (sem_post) and polls, with a
// bound, for that thread to have logged and flushed the record; then the signal takes its default
// action. Whatever the reporter does (allocate, take the worker's locks, wait for the worker) may
// hang when the fault came from the worker or from a thread holding one of those locks: the bound
// ends the process all the same.
constexpr auto reportTimeout = std::chrono::seconds(2);
constexpr int maxFrames = 64;

std::atomic<bool> g_inSignal{false};
std::atomic<long> g_reportingThread{0};
std::atomic<long> g_reporterThread{0};
std::atomic<int> g_caughtSignal{0};
std::atomic<bool> g_reportLogged{false};
void* g_frames[maxFrames];
std::atomic<int> g_frameCount{0};
sem_t g_reportRequest;

long currentThread() {
  return static_cast<long>(::syscall(SYS_gettid));
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGBUS: return "SIGBUS";
    case SIGTERM: return "SIGTERM";
  }
  return "signal";
}

void writeText(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

void writeNumber(int value) {
  char digits[16];
  char* end = digits + sizeof digits;
  char* first = end;
  *--first = '\0';
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && first > digits + 1);
  if (value < 0) {
    *--first = '-';
  }
  writeText(first);
}

std::chrono::nanoseconds monotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void sleepBriefly() {
  const timespec step{0, 10'000'000};
  ::nanosleep(&step, nullptr);
}

// Polls, with the report bound, for the reporter thread to have logged the record.
void waitForReport() {
  const auto until = monotonicNow() + reportTimeout;
  while (!g_reportLogged.load() && monotonicNow() < until) {
    sleepBriefly();
  }
}

[[noreturn]] void endWithDefaultAction(int signal) {
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
  // The signal is blocked while its handler runs: it ends the process once unblocked.
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::_exit(128 + signal);
}

void onFatalSignal(int signal) {
  const long self = currentThread();
  if (g_inSignal.exchange(true)) {
    // A fault while reporting (the same thread) ends the process at once; another thread's fault
    // waits for the first report, whose end ends the process.
    if (g_reportingThread.load() != self) {
      waitForReport();
      const timespec pause{1, 0};
      ::nanosleep(&pause, nullptr);
    }
    endWithDefaultAction(signal);
  }
  g_reportingThread = self;
  const int count = ::backtrace(g_frames, maxFrames);
  g_frameCount = count;
  writeText("FATAL Received fatal signal ");
  writeText(signalName(signal));
  writeText("(");
  writeNumber(signal);
  writeText(")\n");
  ::backtrace_symbols_fd(g_frames, count, STDERR_FILENO);

  // The reporter cannot report for itself.
  const long reporter = g_reporterThread.load();
  if (reporter != 0 && reporter != self) {
    g_caughtSignal = signal;
    ::sem_post(&g_reportRequest);
    waitForReport();
  }
  endWithDefaultAction(signal);
}

// Runs on the crash reporter thread: the record with a symbolised stack, into the log, flushed.
void logFatalSignal(int signal) {
  std::string report = std::string("Received fatal signal ") + signalName(signal) + "(" + std::to_string(signal) + ")\n";
  const int count = g_frameCount.load();
  for (int i = 0; i < count; ++i) {
    report += (i < 10 ? " " : "") + std::to_string(i) + "# " +
              boost::stacktrace::to_string(boost::stacktrace::frame(g_frames[i])) + "\n";
  }
  const WorkerUse use;
  if (LogWorker* worker = use.get()) {
    worker->post(Level::Fatal, "LogWorker.cpp", __LINE__, "onFatalSignal", report);
    worker->flush();
  }
}

void runCrashReporter() {
  g_reporterThread = currentThread();
  for (;;) {
    if (::sem_wait(&g_reportRequest) != 0) {
      continue;  // EINTR
    }
    logFatalSignal(g_caughtSignal.load());
    g_reportLogged = true;
  }
}

}  // namespace

void installFatalSignalHandlers() {
  static std::once_flag started;
  std::call_once(started, [] {
    // backtrace loads the unwinder on its first call, which may allocate: do that here, not in a
    // signal handler.
    void* frame = nullptr;
    ::backtrace(&frame, 1);
    ::sem_init(&g_reportRequest, 0, 0);
    std::thread(runCrashReporter).detach();
    // The handler must not start reporting before the reporter can take the request.
    while (g_reporterThread.load() == 0) {
      std::this_thread::yield();
    }
  });
  for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS, SIGTERM}) {
    struct sigaction action{};
    action.sa_handler = onFatalSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace quillo::logging
