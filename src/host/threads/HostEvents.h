#pragma once

#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {

// Tells the host that the document changed; the flags are the host's (the plug-in passes 0 and 1).
void EventAdd(Int32 flags = 0);
// Asks the host to update its user interface (name ours).
void UpdateUserInterface();
// Posts a special event for the main thread with two parameters. Safe from any thread. Here the
// events are recorded; delivering them to the message plug-ins comes with the main-thread pump.
void SpecialEventAdd(Int32 id, UInt p1 = 0, UInt p2 = 0);

// One event as recorded (ours).
struct HostEvent {
  enum class Kind { Change, UserInterface, Special };
  Kind kind = Kind::Change;
  Int32 value = 0;  // EventAdd's flags, the special event's id
  UInt p1 = 0;
  UInt p2 = 0;
};

// The events in the order they came, from every thread. Safe from any thread.
class HostEvents {
public:
  static std::vector<HostEvent> events();
  static void reset();
};

}  // namespace kvhost
