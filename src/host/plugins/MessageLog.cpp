#include "host/plugins/MessageLog.h"

#include <mutex>

namespace kvhost {
namespace {

struct Log {
  std::mutex mutex;
  std::vector<HostMessage> messages;
};

Log& log() {
  static Log instance;
  return instance;
}

}  // namespace

std::size_t MessageLog::begin(HostMessage message) {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  l.messages.push_back(std::move(message));
  return l.messages.size() - 1;
}

void MessageLog::answer(std::size_t index, Int64 answer) {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  if (index < l.messages.size()) {
    l.messages[index].answer = answer;
  }
}

std::vector<HostMessage> MessageLog::messages() {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  return l.messages;
}

void MessageLog::reset() {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  l.messages.clear();
}

}  // namespace kvhost
