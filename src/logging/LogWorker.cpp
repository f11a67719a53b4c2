#include "logging/LogWorker.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <boost/stacktrace.hpp>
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
std::atomic<int> g_level{static_cast<int>(Level::Debug)};
std::mutex g_fatalMutex;
FatalHandler g_fatalHandler;

void defaultFatal(const LogMessage&) {
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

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
    {
      std::lock_guard lock(m_flushMutex);
      ++m_flushes;
    }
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
      if (LogWorker* w = g_worker.load()) {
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
  if (LogWorker* worker = g_worker.load()) {
    worker->post(level, fileName, line, function, text);
  }
  if (level == Level::Warning || level == Level::Fatal) {
    if (!g_worker.load()) {
      std::fprintf(stderr, "%s [%s:%d %s] %s\n", levelName(level), fileName, line, function, text.c_str());
    }
  }
  if (level != Level::Fatal) {
    return;
  }
  LogMessage message{level, fileName, line, function, std::move(text), std::chrono::system_clock::now(), 0};
  if (LogWorker* worker = g_worker.load()) {
    worker->flush();
    std::fprintf(stderr, "%s\n", message.toString().c_str());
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

std::atomic<bool> g_inSignal{false};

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

void onFatalSignal(int signal) {
  // A second fault while reporting the first must not loop: let the default action end the process.
  if (!g_inSignal.exchange(true)) {
    std::ostringstream text;
    text << "Received fatal signal " << signalName(signal) << "(" << signal << ")\n"
         << boost::stacktrace::stacktrace();
    const std::string report = text.str();
    if (LogWorker* worker = g_worker.load()) {
      worker->post(Level::Fatal, "LogWorker.cpp", __LINE__, "onFatalSignal", report);
      worker->flush();
    }
    std::fprintf(stderr, "FATAL %s\n", report.c_str());
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void installFatalSignalHandlers() {
  for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS, SIGTERM}) {
    std::signal(signal, onFatalSignal);
  }
}

}  // namespace quillo::logging
