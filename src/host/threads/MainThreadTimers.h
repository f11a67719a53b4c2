#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {

// The timers of the host's main thread (ours). Each poll asks every registered message plug-in for
// its interval (GetTimer, milliseconds). A plug-in's timer starts at the first poll that finds an
// interval above 0; once the host clock has moved on by the interval since the start (or since the
// last delivery) the plug-in gets MSG_TIMER with an empty container and its timer starts again. An
// interval of 0 or below stops the timer, so the next positive one starts anew. Called on the main
// thread.
class MainThreadTimers {
public:
  // One poll; answers the number of timer messages delivered.
  static Int32 poll();
  // Polls in steps of `step` milliseconds of the fake clock until `duration` milliseconds have passed
  // (a poll at the start and after every step, the last step cut to fit). With the real clock it
  // polls once. As the host's main loop does, every poll is followed by a pump of the special
  // events (HostEvents::pump); the answer counts the timer messages only.
  static Int32 run(Int64 duration, Int64 step = 1);
  static void reset();
};

}  // namespace kvhost
