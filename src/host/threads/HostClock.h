#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {

// The host's clock (ours), in milliseconds from an arbitrary start: the timers of the main thread
// run on it, and what later waits on host time (sleeping, the time read) goes through it too. Real
// (a monotonic clock) by default; a scenario can put a fake in its place that moves only when it is
// advanced. Safe from any thread.
class HostClock {
public:
  static Int64 milliseconds();

  // The fake clock, starting at `start`.
  static void useFakeClock(Int64 start = 0);
  static void useRealClock();
  static bool isFake();
  // Moves the fake clock on; nothing for the real one or a negative step.
  static void advance(Int64 milliseconds);
};

// The host's sleep and time read, both on the host clock. GeSleep waits `milliseconds` (nothing for
// 0 or less); on the fake clock it returns at once, the clock moved on by exactly that. Safe from
// any thread (on the fake clock, sleeping threads move it together).
void GeSleep(Int32 milliseconds);
// The host clock in milliseconds: GeGetTimer as a 32-bit count (it wraps after about 24 days),
// GeGetMilliSeconds as a float.
Int32 GeGetTimer();
Float64 GeGetMilliSeconds();

}  // namespace kvhost
