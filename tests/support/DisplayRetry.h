#pragma once

#include <chrono>
#include <thread>

namespace kalvo::test {

// An X server resetting after its last client left (or Xvfb reconnected to at once by a process
// that just closed its last connection) refuses connections for a moment. Runs the attempt until
// it succeeds, fails for another reason, or the attempts are used up; returns its last result.
// The attempt sets its argument to whether the failure was such a refusal.
template <typename Attempt>
bool retryWhileDisplayRefuses(Attempt attempt, int attempts = 10,
                              std::chrono::milliseconds pause = std::chrono::milliseconds(100)) {
  for (int i = 1;; ++i) {
    bool isRefused = false;
    if (attempt(isRefused)) {
      return true;
    }
    if (!isRefused || i >= attempts) {
      return false;
    }
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace kalvo::test
