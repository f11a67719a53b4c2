#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace pryden::shared {

// Byte budgets of the uploads. Every upload's buffer is allocated whole when it opens, so these
// bound what a client can make the program allocate.
struct UploadLimits {
  // One upload.
  std::uint64_t maxUploadBytes = std::uint64_t{4} << 30;
  // All open uploads together.
  std::uint64_t maxOpenUploadBytes = std::uint64_t{8} << 30;
  // An upload that receives nothing for this long is dropped with its buffer.
  std::chrono::steady_clock::duration idleExpiry = std::chrono::minutes(10);
};

struct RestListenerOptions {
  // Threads that run the endpoints of requests with a body; requests beyond them wait their turn.
  std::size_t dispatchThreads = 16;
  // Largest JSON request body; larger ones are answered 413 before an endpoint sees them.
  std::uint64_t maxJsonBodyBytes = std::uint64_t{64} << 20;
  UploadLimits uploads;
};

}  // namespace pryden::shared
