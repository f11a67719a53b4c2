#pragma once

#include <cstdint>

namespace quillo::platform {

// The operating-system id of the calling thread (the counterpart of GetCurrentThreadId).
std::uint32_t currentThreadId();

// The id of this process.
std::uint32_t currentProcessId();

}  // namespace quillo::platform
