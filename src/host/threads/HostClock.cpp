/*
 * Answers the time either from a steady clock or from an atomic counter, chosen by one flag on
 * each read. Sleeping follows the same choice: it blocks on the real clock and adds to the counter
 * on the fake one.
 */
#include "host/threads/HostClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kvhost {
namespace {

struct Clock {
  std::atomic<bool> fake{false};
  std::atomic<Int64> fakeNow{0};
  // Set when the clock is first used, so real time counts from about 0.
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

Clock& clock() {
  static Clock instance;
  return instance;
}

}  // namespace

Int64 HostClock::milliseconds() {
  Clock& c = clock();
  if (c.fake) {
    return c.fakeNow;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - c.start).count();
}

void HostClock::useFakeClock(Int64 start) {
  Clock& c = clock();
  // Stored before the flag, so a thread that sees the switch does not read the old fake time.
  c.fakeNow = start;
  c.fake = true;
}

void HostClock::useRealClock() { clock().fake = false; }

bool HostClock::isFake() { return clock().fake; }

void HostClock::advance(Int64 milliseconds) {
  if (milliseconds > 0 && clock().fake) {
    clock().fakeNow += milliseconds;
  }
}

void GeSleep(Int32 milliseconds) {
  if (milliseconds <= 0) {
    return;
  }
  if (HostClock::isFake()) {
    HostClock::advance(milliseconds);
    // A loop that sleeps on the fake clock still lets the other threads run.
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Keeps the low 32 bits: 2147483648 ms reads as -2147483648.
Int32 GeGetTimer() { return static_cast<Int32>(static_cast<UInt32>(HostClock::milliseconds())); }

Float64 GeGetMilliSeconds() { return static_cast<Float64>(HostClock::milliseconds()); }

}  // namespace kvhost
