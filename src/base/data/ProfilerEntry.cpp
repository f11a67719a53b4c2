/*
 * Stamps the start of a timed interval and computes its length, held between 0 and the largest
 * signed 64-bit value.
 */
#include "base/data/ProfilerEntry.h"

#include "base/data/Identifier.h"
#include "base/data/Stopwatch.h"
#include "platform/Thread.h"

namespace quillo::data {

std::uint64_t hashThreadId(std::uint32_t threadId) {
  // Shifts fix the byte order whatever the host: id 0x1234 is hashed as 34 12 00 00.
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(threadId), static_cast<unsigned char>(threadId >> 8),
      static_cast<unsigned char>(threadId >> 16), static_cast<unsigned char>(threadId >> 24)};
  return fnv1a64(bytes, sizeof bytes);
}

void ProfilerEntry::start() {
  if (hasStarted()) {
    return;
  }
  threadHash = hashThreadId(quillo::platform::currentThreadId());
  // Read last, so that looking up and hashing the thread id does not count towards the interval.
  startNs = monotonicNanoseconds();
}

std::int64_t ProfilerEntry::durationNs() const {
  // Times placed with setTimes may be anything; never overflow or report a negative length.
  if (!hasStarted() || !hasEnded() || endNs < startNs) {
    return 0;
  }
  const __int128 difference = static_cast<__int128>(endNs) - startNs;
  return difference > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                                 : static_cast<std::int64_t>(difference);
}

}  // namespace quillo::data
