#include "host/threads/HostEvents.h"

#include "host/detail/RecordLog.h"

namespace kvhost {
namespace {

detail::RecordLog<HostEvent>& eventLog() {
  static detail::RecordLog<HostEvent> log;
  return log;
}

}  // namespace

void EventAdd(Int32 flags) { eventLog().add({HostEvent::Kind::Change, flags, 0, 0}); }

void UpdateUserInterface() { eventLog().add({HostEvent::Kind::UserInterface, 0, 0, 0}); }

void SpecialEventAdd(Int32 id, UInt p1, UInt p2) { eventLog().add({HostEvent::Kind::Special, id, p1, p2}); }

std::vector<HostEvent> HostEvents::events() { return eventLog().all(); }

void HostEvents::reset() { eventLog().clear(); }

}  // namespace kvhost
