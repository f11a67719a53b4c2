/*
 * Maps id texts to shared loggers and hands out new or default ones, while a separate log collects
 * what loggers write. Registry data is reached under the registry's mutex; HostLogger::Write feeds
 * the log through recordWrite, which does not take that mutex. Create only makes a logger, so Find
 * gives it only after Register.
 */
#include "host/services/LoggerRegistry.h"

#include <map>
#include <mutex>

#include "host/detail/RecordLog.h"

namespace kvhost {
namespace {

HostLoggerRef makeDefaultLogger() {
  auto logger = std::make_shared<HostLogger>("Default");
  // -1 has all bits set, so every write whose audience mask is not 0 reaches the console.
  logger->AddLoggerType(-1, kLoggerTypeApplicationConsole);
  return logger;
}

struct Registry {
  std::mutex mutex;
  std::map<String, HostLoggerRef> loggers;
  std::vector<std::pair<String, HostLoggerRef>> order;  // registrations in the order they came
  HostLoggerRef defaultLogger = makeDefaultLogger();
  bool creationFails = false;
};

detail::RecordLog<LoggerWrite>& writeLog() {
  static detail::RecordLog<LoggerWrite> writes;
  return writes;
}

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

HostLoggerRef LoggerRegistry::Find(const String& id) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.loggers.find(id);
  return it == r.loggers.end() ? nullptr : it->second;
}

HostLoggerRef LoggerRegistry::Create() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.creationFails ? nullptr : std::make_shared<HostLogger>();
}

HostLoggerRef LoggerRegistry::GetDefaultLogger() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.defaultLogger;
}

Bool LoggerRegistry::Register(const String& id, const HostLoggerRef& logger) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // emplace leaves an existing entry alone, so the first logger under an id stays and order gets
  // no second entry.
  if (!logger || !r.loggers.emplace(id, logger).second) {
    return false;
  }
  r.order.emplace_back(id, logger);
  return true;
}

void LoggerRegistry::setCreationFails(bool fails) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.creationFails = fails;
}

std::vector<std::pair<String, HostLoggerRef>> LoggerRegistry::registered() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.order;
}

std::vector<LoggerWrite> LoggerRegistry::writes() { return writeLog().all(); }

void LoggerRegistry::recordWrite(LoggerWrite write) { writeLog().add(std::move(write)); }

void LoggerRegistry::reset() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.loggers.clear();
  r.order.clear();
  // Holders of the old default logger keep it alive; later GetDefaultLogger calls give this new
  // one.
  r.defaultLogger = makeDefaultLogger();
  r.creationFails = false;
  writeLog().clear();
}

}  // namespace kvhost
