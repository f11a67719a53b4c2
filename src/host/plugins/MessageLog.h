#pragma once

#include <vector>

#include "host/values/String.h"

namespace kvhost {

// One message the host sent, as recorded (ours):
// - Entry: a call of a module's entry point (action; for kEntryMessage the message id);
// - Core: a core message delivered to a message plug-in (id, the plug-in's id);
// - Node: a message the test host sent a node (id, the node's type and name).
// The answer is what the receiver answered.
struct HostMessage {
  enum class Kind { Entry, Core, Node };
  Kind kind = Kind::Entry;
  Int32 action = 0;
  Int32 id = 0;
  Int32 target = 0;
  String targetName;
  Int64 answer = 0;
};

// The messages the host sent, in the order it sent them (a message sent while another is delivered
// comes after it). Safe from any thread.
class MessageLog {
public:
  // Records a message before it is delivered; its answer is filled in afterwards.
  static std::size_t begin(HostMessage message);
  static void answer(std::size_t index, Int64 answer);
  static std::vector<HostMessage> messages();
  static void reset();
};

}  // namespace kvhost
