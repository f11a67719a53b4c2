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

// What one connection may ask of the HTTP transport. A request past a limit is answered at once
// with the status named and its connection closed; nothing of a refused body is kept.
struct HttpLimits {
  // Request line and header fields together: 431.
  std::size_t maxHeaderBytes = std::size_t{64} << 10;
  // Header fields of one request: 431.
  std::size_t maxHeaderFields = 100;
  // From the first byte of a request to the end of its header (also from the connection's
  // opening to its first request): 408.
  std::chrono::milliseconds headerTimeout{10000};
  // The longest pause while a body arrives: 408.
  std::chrono::milliseconds bodyTimeout{30000};
  // The slowest a body may arrive: once its first bodyRateWindow has passed, the bytes of every
  // window must average this rate, or it is answered 408 (a body that drips a byte now and then
  // never pauses for bodyTimeout, and would hold its slot for ever).
  std::uint64_t minBodyBytesPerSecond = 16384;
  std::chrono::milliseconds bodyRateWindow{30000};
  // A kept-alive connection that sends no new request for this long is closed.
  std::chrono::milliseconds idleTimeout{60000};
  // A client that takes none of its answer for this long is dropped.
  std::chrono::milliseconds sendTimeout{30000};
  // Open connections at once. One more closes the connection idle longest to take its slot, or,
  // when every one is inside a request, is answered 503. Each has a thread of its own, so a slow
  // client holds up nobody but itself; the limit is kept below the process's descriptor limit.
  std::size_t maxConnections = 256;
};

struct RestListenerOptions {
  // Largest JSON request body; larger ones are answered 413 before an endpoint sees them.
  std::uint64_t maxJsonBodyBytes = std::uint64_t{64} << 20;
  UploadLimits uploads;
  HttpLimits http;
};

}  // namespace pryden::shared
