/*
 * Returns the kernel's thread and process ids, which are equal in the main thread.
 */
#include "platform/Thread.h"

#include <unistd.h>

namespace quillo::platform {

std::uint32_t currentThreadId() {
  return static_cast<std::uint32_t>(gettid());
}

std::uint32_t currentProcessId() {
  return static_cast<std::uint32_t>(getpid());
}

}  // namespace quillo::platform
