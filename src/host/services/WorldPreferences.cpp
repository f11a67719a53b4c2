/*
 * Holds one process-wide preference container and a flag that decides whether GetWorldPreferences
 * hands out its address or null.
 */
#include "host/services/WorldPreferences.h"

#include <atomic>

namespace kvhost {
namespace {

struct Preferences {
  BaseContainer container;
  std::atomic<bool> available{true};
};

Preferences& preferences() {
  static Preferences instance;
  return instance;
}

}  // namespace

BaseContainer* GetWorldPreferences() {
  Preferences& p = preferences();
  return p.available ? &p.container : nullptr;
}

void WorldPreferences::setAvailable(bool available) { preferences().available = available; }

BaseContainer& WorldPreferences::container() { return preferences().container; }

void WorldPreferences::reset() {
  Preferences& p = preferences();
  p.available = true;
  // Assigned in place, so pointers handed out earlier stay valid and see the emptied container.
  p.container = BaseContainer();
}

}  // namespace kvhost
