/*
 * Keeps the sent messages in one shared list: begin adds a record and returns its index, which the
 * sender passes to answer once the receiver has returned.
 */
#include "host/plugins/MessageLog.h"

#include "host/detail/RecordLog.h"

namespace kvhost {
namespace {

detail::RecordLog<HostMessage>& log() {
  static detail::RecordLog<HostMessage> messages;
  return messages;
}

}  // namespace

std::size_t MessageLog::begin(HostMessage message) { return log().add(std::move(message)); }

void MessageLog::answer(std::size_t index, Int64 answer) {
  log().update(index, [answer](HostMessage& message) { message.answer = answer; });
}

std::vector<HostMessage> MessageLog::messages() { return log().all(); }

void MessageLog::reset() { log().clear(); }

}  // namespace kvhost
