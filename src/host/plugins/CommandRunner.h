#pragma once

#include <optional>
#include <vector>

#include "host/values/BaseContainer.h"

namespace kvhost {

// One command run, as recorded (ours): the id, the sub-id when one was given, what the host found
// and what the command answered.
struct CommandRun {
  enum class Outcome { Executed, HostCommand, Unknown };
  Int32 id = 0;
  std::optional<Int32> subId;
  Outcome outcome = Outcome::Unknown;
  bool answer = false;
};

// The host's command manager (ours). Commands run on the calling thread (the host's main thread)
// with the active document (none when there is none).
class CommandRunner {
public:
  // Runs a registered command: ExecuteSubID with a sub-id, Execute without. The host's own
  // commands (kHostCommands) are accepted and answer true. An id nobody registered answers false
  // (logged). Every run is recorded.
  static Bool execute(Int32 id, std::optional<Int32> subId = std::nullopt);
  // The core-message form: the command id and optional sub-id read from a 'CMci' container; false
  // (logged) for a container without a command id.
  static Bool executeMessage(const BaseContainer& message);
  // The command's GetState on the active document; kCommandDisabled for an id nobody registered.
  static Int32 state(Int32 id);

  static std::vector<CommandRun> runs();
  static void reset();
};

}  // namespace kvhost
