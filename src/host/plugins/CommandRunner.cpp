/*
 * Runs commands by id and logs each run with its outcome. A core message is unpacked into an id
 * and an optional sub-id and then takes the same path as a direct call. Registered commands are
 * looked up before the host's own list, so they win when an id is in both.
 */
#include "host/plugins/CommandRunner.h"

#include <algorithm>

#include "host/MessageIds.h"
#include "host/detail/RecordLog.h"
#include "host/nodes/BaseDocument.h"
#include "host/plugins/CommandData.h"
#include "host/plugins/CoreMessages.h"
#include "host/plugins/Registration.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

detail::RecordLog<CommandRun>& runLog() {
  // Built on first use, so it does not depend on the initialisation order of other files' statics.
  static detail::RecordLog<CommandRun> runs;
  return runs;
}

void record(const CommandRun& run) { runLog().add(run); }

}  // namespace

Bool CommandRunner::execute(Int32 id, std::optional<Int32> subId) {
  CommandRun run;
  run.id = id;
  run.subId = subId;
  if (CommandData* command = PluginRegistry::findCommand(id)) {
    run.outcome = CommandRun::Outcome::Executed;
    BaseDocument* document = GetActiveDocument();
    // The presence of a sub-id decides, not its value: sub-id 0 still calls ExecuteSubID.
    run.answer = subId ? command->ExecuteSubID(document, *subId) : command->Execute(document);
  } else if (std::find(std::begin(kHostCommands), std::end(kHostCommands), id) != std::end(kHostCommands)) {
    run.outcome = CommandRun::Outcome::HostCommand;
    run.answer = true;
  } else {
    LOG(WARNING) << "[Host] command " << id << " is not registered";
  }
  // Added after the command returns, so a command run from inside another is logged before it. An
  // unregistered id keeps the defaults, Unknown and false.
  record(run);
  return run.answer;
}

Bool CommandRunner::executeMessage(const BaseContainer& message) {
  // The id must be stored as an Int32. A message refused here never reaches execute and leaves no
  // run record.
  if (message.GetType(kCallCommandId) != kDataInt32) {
    LOG(WARNING) << "[Host] a command call without a command id";
    return false;
  }
  std::optional<Int32> subId;
  if (message.GetType(kCallCommandSubId) != kDataNone) {
    subId = message.GetInt32(kCallCommandSubId);
  }
  return execute(message.GetInt32(kCallCommandId), subId);
}

Int32 CommandRunner::state(Int32 id) {
  CommandData* command = PluginRegistry::findCommand(id);
  return command ? command->GetState(GetActiveDocument()) : 0;
}

std::vector<CommandRun> CommandRunner::runs() { return runLog().all(); }

void CommandRunner::reset() { runLog().clear(); }

}  // namespace kvhost
