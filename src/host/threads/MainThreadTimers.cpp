/*
 * Polling compares each plug-in's interval with the clock reading kept for its id and sends a
 * timer message when enough time has passed. The run loop alternates advancing the fake clock,
 * polling and pumping, so events posted by a timer handler go out in the same step.
 */
#include "host/threads/MainThreadTimers.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "host/MessageIds.h"
#include "host/plugins/CoreMessages.h"
#include "host/plugins/MessageData.h"
#include "host/plugins/Registration.h"
#include "host/threads/HostClock.h"
#include "host/threads/HostEvents.h"

namespace kvhost {
namespace {

struct Timers {
  std::mutex mutex;
  std::map<Int32, Int64> startedAt;  // plug-in id -> clock at the start of its current interval
};

Timers& timers() {
  static Timers instance;
  return instance;
}

}  // namespace

Int32 MainThreadTimers::poll() {
  Int32 delivered = 0;
  for (const auto& [id, plugin] : PluginRegistry::messagePlugins()) {
    const Int32 interval = plugin->GetTimer();
    const Int64 now = HostClock::milliseconds();
    bool due = false;
    {
      Timers& t = timers();
      std::lock_guard lock(t.mutex);
      if (interval <= 0) {
        t.startedAt.erase(id);
        continue;
      }
      const auto [it, started] = t.startedAt.emplace(id, now);
      if (!started && now - it->second >= interval) {
        // Restarts from the current time, so missed intervals are not made up: with interval 10
        // started at 0, a poll at 25 sends one message and the next is due at 35.
        it->second = now;
        due = true;
      }
    }
    // Delivered outside the lock, so a handler may call reset without deadlocking.
    if (due) {
      deliverCoreMessage(id, *plugin, MSG_TIMER, BaseContainer());
      ++delivered;
    }
  }
  return delivered;
}

Int32 MainThreadTimers::run(Int64 duration, Int64 step) {
  Int32 delivered = poll();
  HostEvents::pump();
  if (!HostClock::isFake() || step <= 0) {
    return delivered;
  }
  for (Int64 passed = 0; passed < duration;) {
    // A duration of 10 with step 4 advances by 4, 4 and 2.
    const Int64 next = std::min(step, duration - passed);
    HostClock::advance(next);
    passed += next;
    delivered += poll();
    HostEvents::pump();
  }
  return delivered;
}

void MainThreadTimers::reset() {
  Timers& t = timers();
  std::lock_guard lock(t.mutex);
  t.startedAt.clear();
}

}  // namespace kvhost
