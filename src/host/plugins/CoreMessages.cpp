/*
 * Sends core messages to the registered message plug-ins and logs each delivery with its answer.
 * CallCommand packs a command id into a container and goes through SendCoreMessage, which delivers
 * to the plug-ins first and then has CommandRunner run the command. A counter per thread limits
 * how deep such sends may nest.
 */
#include "host/plugins/CoreMessages.h"

#include "host/MessageIds.h"
#include "host/plugins/CommandRunner.h"
#include "host/plugins/MessageData.h"
#include "host/plugins/MessageLog.h"
#include "host/plugins/Registration.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

constexpr int kMaxNesting = 32;
thread_local int t_nesting = 0;

struct Nesting {
  Nesting() { ++t_nesting; }
  ~Nesting() { --t_nesting; }
};

}  // namespace

Bool deliverCoreMessage(Int32 pluginId, MessageData& plugin, Int32 id, const BaseContainer& message) {
  HostMessage record;
  record.kind = HostMessage::Kind::Core;
  record.id = id;
  record.target = pluginId;
  const std::size_t index = MessageLog::begin(std::move(record));
  const Bool answer = plugin.CoreMessage(id, message);
  // Found by index, since sends nested in the call may have added records behind this one.
  MessageLog::answer(index, answer ? 1 : 0);
  return answer;
}

Bool SendCoreMessage(Int32 id, const BaseContainer& message) {
  // The outermost send sees 0 and the 32nd nested one 31; the next sees 32 and stops here.
  if (t_nesting >= kMaxNesting) {
    LOG(WARNING) << "[Host] core message " << id << " refused: " << kMaxNesting << " core messages are being delivered";
    return false;
  }
  Nesting nesting;
  for (const auto& [pluginId, plugin] : PluginRegistry::messagePlugins()) {
    deliverCoreMessage(pluginId, *plugin, id, message);
  }
  // Still counted by `nesting`, so a command that calls CallCommand again meets the same limit.
  // The plug-ins' answers don't affect the result.
  if (id == kCoreMessageCallCommand) {
    return CommandRunner::executeMessage(message);
  }
  return true;
}

namespace {

BaseContainer callCommandMessage(Int32 id) {
  BaseContainer message(kCallCommandContainer);
  message.SetInt32(kCallCommandId, id);
  return message;
}

}  // namespace

Bool CallCommand(Int32 id) { return SendCoreMessage(kCoreMessageCallCommand, callCommandMessage(id)); }

Bool CallCommand(Int32 id, Int32 subId) {
  BaseContainer message = callCommandMessage(id);
  message.SetInt32(kCallCommandSubId, subId);
  return SendCoreMessage(kCoreMessageCallCommand, message);
}

}  // namespace kvhost
