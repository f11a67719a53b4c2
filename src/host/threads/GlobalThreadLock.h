#pragma once

#include <vector>

#include "host/values/String.h"

namespace kvhost {

// The host's global thread lock: one process-wide lock. A holder may take it again (it is counted
// and free after as many unlocks); an unlock by a thread that does not hold it is refused (logged).
void GeThreadLock();
void GeThreadUnlock();

// One step of the lock as recorded (ours): who took or gave it back, in the order it happened.
// `thread` is the holder's host-thread name ("" for a thread the host did not start), `ordinal` a
// number per system thread (1, 2, … in the order threads first used the lock), so two threads of
// one name can be told apart.
struct ThreadLockRecord {
  enum class Kind { Lock, Unlock };
  Kind kind = Kind::Lock;
  String thread;
  Int32 ordinal = 0;
};

// The lock's recorder (ours). Safe from any thread.
class GlobalThreadLock {
public:
  static std::vector<ThreadLockRecord> records();
  static bool isHeld();
  // Forgets the records (a held lock stays held).
  static void reset();
};

}  // namespace kvhost
