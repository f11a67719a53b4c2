#include "host/plugins/CommandRunner.h"

#include <algorithm>
#include <mutex>

#include "host/MessageIds.h"
#include "host/nodes/BaseDocument.h"
#include "host/plugins/CommandData.h"
#include "host/plugins/CoreMessages.h"
#include "host/plugins/Registration.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

struct Runs {
  std::mutex mutex;
  std::vector<CommandRun> runs;
};

Runs& runLog() {
  static Runs instance;
  return instance;
}

void record(CommandRun run) {
  Runs& r = runLog();
  std::lock_guard lock(r.mutex);
  r.runs.push_back(run);
}

}  // namespace

Bool CommandRunner::execute(Int32 id, std::optional<Int32> subId) {
  CommandRun run;
  run.id = id;
  run.subId = subId;
  if (CommandData* command = PluginRegistry::findCommand(id)) {
    run.outcome = CommandRun::Outcome::Executed;
    BaseDocument* document = GetActiveDocument();
    run.answer = subId ? command->ExecuteSubID(document, *subId) : command->Execute(document);
  } else if (std::find(std::begin(kHostCommands), std::end(kHostCommands), id) != std::end(kHostCommands)) {
    run.outcome = CommandRun::Outcome::HostCommand;
    run.answer = true;
  } else {
    LOG(WARNING) << "[Host] command " << id << " is not registered";
  }
  record(run);
  return run.answer;
}

Bool CommandRunner::executeMessage(const BaseContainer& message) {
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

std::vector<CommandRun> CommandRunner::runs() {
  Runs& r = runLog();
  std::lock_guard lock(r.mutex);
  return r.runs;
}

void CommandRunner::reset() {
  Runs& r = runLog();
  std::lock_guard lock(r.mutex);
  r.runs.clear();
}

}  // namespace kvhost
