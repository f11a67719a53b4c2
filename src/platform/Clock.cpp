/*
 * Reads the monotonic clock as one nanosecond count, so a difference divided by
 * performanceFrequency gives seconds.
 */
#include "platform/Clock.h"

#include <ctime>

namespace quillo::platform {

std::int64_t performanceCounter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t performanceFrequency() {
  return 1000000000;
}

}  // namespace quillo::platform
