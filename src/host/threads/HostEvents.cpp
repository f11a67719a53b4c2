/*
 * Requests from other threads are logged and, where the main thread must act, left in shared
 * state: special events in a queue, redraws in a flag. The pump takes the whole queue, sends each
 * event as a core message and then draws if the flag is set. Several redraw requests collapse into
 * the one flag, while special events stay separate unless merging is on.
 */
#include "host/threads/HostEvents.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "host/MessageIds.h"
#include "host/detail/RecordLog.h"
#include "host/draw/BaseDraw.h"
#include "host/draw/DrawPass.h"
#include "host/nodes/BaseDocument.h"
#include "host/plugins/CoreMessages.h"
#include "host/services/HostFacts.h"
#include "host/values/BaseContainer.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

detail::RecordLog<HostEvent>& eventLog() {
  static detail::RecordLog<HostEvent> log;
  return log;
}

struct Pending {
  std::mutex mutex;
  std::vector<HostEvent> events;
  std::atomic<bool> merging{false};
  std::atomic<bool> redraw{false};
};

Pending& pending() {
  static Pending instance;
  return instance;
}

BaseContainer coreMessageOf(const HostEvent& event) {
  BaseContainer message(event.value);
  // The parameters travel as pointer-sized bit patterns, so a receiver casts them back to integers
  // and must not dereference them unless the poster passed an address.
  message.SetVoid(BFM_CORE_PAR1, reinterpret_cast<void*>(event.p1));
  message.SetVoid(BFM_CORE_PAR2, reinterpret_cast<void*>(event.p2));
  return message;
}

}  // namespace

void EventAdd(Int32 flags) {
  eventLog().add({HostEvent::Kind::Change, flags, 0, 0});
  if ((flags & kEventForceRedraw) != 0) {
    pending().redraw = true;
  }
}

void DrawViews(Int32 flags) {
  eventLog().add({HostEvent::Kind::DrawViews, flags, 0, 0});
  pending().redraw = true;
}

void UpdateUserInterface() { eventLog().add({HostEvent::Kind::UserInterface, 0, 0, 0}); }

void SpecialEventAdd(Int32 id, UInt p1, UInt p2) {
  const HostEvent event{HostEvent::Kind::Special, id, p1, p2};
  // One lock for the record and the queue, so both keep the same order.
  Pending& p = pending();
  std::lock_guard lock(p.mutex);
  eventLog().add(event);
  p.events.push_back(event);
}

std::vector<HostEvent> HostEvents::events() { return eventLog().all(); }

Int32 HostEvents::pump() {
  if (!IsMainThread()) {
    LOG(WARNING) << "[Host] the special events are delivered on the main thread only";
    return 0;
  }
  std::vector<HostEvent> batch;
  {
    Pending& p = pending();
    std::lock_guard lock(p.mutex);
    // Taking the queue by swap keeps the lock short. Messages are sent after it is released, so a
    // handler can post another event without deadlocking.
    batch.swap(p.events);
  }
  if (isMerging()) {
    std::vector<HostEvent> merged;
    for (const HostEvent& event : batch) {
      // Ids 5, 7, 5 become 5, 7, with the first 5's parameters.
      const bool seen = std::any_of(merged.begin(), merged.end(), [&](const HostEvent& m) { return m.value == event.value; });
      if (!seen) {
        merged.push_back(event);
      }
    }
    batch.swap(merged);
  }
  for (const HostEvent& event : batch) {
    SendCoreMessage(event.value, coreMessageOf(event));
  }
  // The flag is cleared before drawing, so a request made during a draw sets it again. A request
  // made by a message handler above is still met in this pump.
  if (pending().redraw.exchange(false)) {
    if (BaseDocument* document = GetActiveDocument()) {
      for (BaseDraw* view : ViewsInContextOrder(*document)) {
        RunDrawPass(*document, *view);
      }
    }
  }
  // After merging this is the reduced count: three events merged to two answer 2.
  return static_cast<Int32>(batch.size());
}

void HostEvents::setMerging(bool merging) { pending().merging = merging; }

bool HostEvents::isMerging() { return pending().merging; }

bool HostEvents::redrawPending() { return pending().redraw; }

std::size_t HostEvents::pendingCount() {
  Pending& p = pending();
  std::lock_guard lock(p.mutex);
  return p.events.size();
}

void HostEvents::reset() {
  eventLog().clear();
  Pending& p = pending();
  std::lock_guard lock(p.mutex);
  p.events.clear();
  p.merging = false;
  p.redraw = false;
}

}  // namespace kvhost
