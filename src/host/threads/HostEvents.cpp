#include "host/threads/HostEvents.h"

#include <mutex>

namespace kvhost {
namespace {

struct Events {
  std::mutex mutex;
  std::vector<HostEvent> events;
};

Events& log() {
  static Events instance;
  return instance;
}

void record(HostEvent event) {
  Events& e = log();
  std::lock_guard lock(e.mutex);
  e.events.push_back(event);
}

}  // namespace

void EventAdd(Int32 flags) { record({HostEvent::Kind::Change, flags, 0, 0}); }

void UpdateUserInterface() { record({HostEvent::Kind::UserInterface, 0, 0, 0}); }

void SpecialEventAdd(Int32 id, UInt p1, UInt p2) { record({HostEvent::Kind::Special, id, p1, p2}); }

std::vector<HostEvent> HostEvents::events() {
  Events& e = log();
  std::lock_guard lock(e.mutex);
  return e.events;
}

void HostEvents::reset() {
  Events& e = log();
  std::lock_guard lock(e.mutex);
  e.events.clear();
}

}  // namespace kvhost
