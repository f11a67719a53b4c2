#pragma once

#include "host/values/BaseContainer.h"

namespace kvhost {

class MessageData;

// The host's own commands that CallCommand accepts besides the registered ones (ours: the host
// layer gives them no behaviour, they are recorded).
inline constexpr Int32 kHostCommands[] = {12002};

// Sends a core message to every registered message plug-in, in registration order, each delivery
// recorded (MessageLog). The 'CMci' message then runs its command (CommandRunner). Calls run on the
// calling thread, the main thread as the host does it. A core message sent from inside the delivery
// of 32 others is refused (false, logged): a plug-in that answers every call with another one
// would never end. True otherwise.
Bool SendCoreMessage(Int32 id, const BaseContainer& message);
// Delivers to one plug-in, recorded; its answer.
Bool deliverCoreMessage(Int32 pluginId, MessageData& plugin, Int32 id, const BaseContainer& message);

// Asks the host to run a command (with a sub-id): sends the 'CMci' core message whose container
// kCallCommandContainer holds the id under kCallCommandId and the sub-id under kCallCommandSubId
// (no sub-id entry for the first form). Answers what running the command answered.
Bool CallCommand(Int32 id);
Bool CallCommand(Int32 id, Int32 subId);

}  // namespace kvhost
