#pragma once

#include <cstdint>

namespace quillo::platform {

// The high-resolution performance counter (CLOCK_MONOTONIC here) and its ticks per second.
std::int64_t performanceCounter();
std::int64_t performanceFrequency();

}  // namespace quillo::platform
