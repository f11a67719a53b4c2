#pragma once

#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {

// EventAdd's flag that asks for the views to be redrawn, and the draw flags the plug-in passes to
// DrawViews (the host's numbers).
inline constexpr Int32 kEventForceRedraw = 1;
inline constexpr Int32 kDrawViewsRedrawAll = 0x400100;

// Tells the host that the document changed; the flags are the host's (the plug-in passes 0 and 1).
// With kEventForceRedraw it is also a redraw request (below).
void EventAdd(Int32 flags = 0);
// Asks the host to draw its views with these draw flags: a redraw request (name ours for the
// record; the flags are recorded).
// Redraw requests are safe from any thread and never block: each marks the views to be drawn, and
// the main thread's next pump draws every view of the active document once (RunDrawPass), however
// many requests came before it.
void DrawViews(Int32 flags);
// Asks the host to update its user interface (name ours).
void UpdateUserInterface();
// Posts a special event for the main thread with two parameters. Safe from any thread: the event
// is recorded and waits for the main thread's next pump (HostEvents::pump), which delivers it as a
// core message.
void SpecialEventAdd(Int32 id, UInt p1 = 0, UInt p2 = 0);

// One event as recorded (ours).
struct HostEvent {
  enum class Kind { Change, UserInterface, Special, DrawViews };
  Kind kind = Kind::Change;
  Int32 value = 0;  // EventAdd's or DrawViews' flags, the special event's id
  UInt p1 = 0;
  UInt p2 = 0;
};

// The events in the order they came, from every thread, and the main thread's pump of the special
// events. Safe from any thread, except pump.
class HostEvents {
public:
  static std::vector<HostEvent> events();

  // Delivers every special event pending when it starts, in the order they were posted: each one
  // as CoreMessage(id, container) to every registered message plug-in (SendCoreMessage), the
  // container's id the event's id, its two parameters as untyped pointers under BFM_CORE_PAR1 and
  // BFM_CORE_PAR2. With merging on, the pending events of one id become one message, at the place
  // of the first of them and with its parameters (the later ones' parameters are not delivered).
  // Events posted while a message is delivered wait for the next pump. Runs on the main thread
  // only: elsewhere it delivers nothing (logged). Answers the number of messages sent.
  // After the messages, when a redraw was requested since the last pump, it draws each view of the
  // active document once, in context order (ViewsInContextOrder); requests made during those draws
  // wait for the next pump.
  static Int32 pump();
  // Whether a redraw request waits for the next pump.
  static bool redrawPending();
  // Merging is off until it is switched on (and after a reset).
  static void setMerging(bool merging);
  static bool isMerging();
  // The special events waiting for the next pump.
  static std::size_t pendingCount();

  // Forgets the records and the pending events; merging off.
  static void reset();
};

}  // namespace kvhost
