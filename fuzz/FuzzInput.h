#pragma once

// Shared helpers of the fuzz targets: a body is poured into a receiving stream buffer in pieces,
// as the HTTP layer does, and every invariant breach ends the run with a clear line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <streambuf>

#include "logging/LogWorker.h"

namespace kalvo::fuzz {

#define FUZZ_REQUIRE(condition)                                                             \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

// Records are logged through a worker without sinks: the formatting runs, nothing is printed.
inline void quietLogging() {
  static const bool started = [] {
    quillo::logging::LogWorker::start();
    return true;
  }();
  (void)started;
}

// Writes `size` bytes in pieces of `piece` bytes; answers how many the stream accepted.
inline std::size_t pour(std::streambuf& stream, const std::uint8_t* data, std::size_t size, std::size_t piece) {
  std::size_t accepted = 0;
  while (accepted < size) {
    const std::size_t step = piece < size - accepted ? piece : size - accepted;
    const auto put = stream.sputn(reinterpret_cast<const char*>(data + accepted), static_cast<std::streamsize>(step));
    accepted += static_cast<std::size_t>(put);
    stream.pubsync();
    if (static_cast<std::size_t>(put) < step) {
      break;
    }
  }
  return accepted;
}

}  // namespace kalvo::fuzz
