#pragma once

#include <algorithm>
#include <cstdint>
#include <streambuf>
#include <vector>

namespace pryden::shared::test {

// Everything a sending stream buffer produces.
inline std::vector<std::uint8_t> drain(std::streambuf& stream) {
  std::vector<std::uint8_t> bytes;
  char block[97];  // odd size: reads straddle region borders
  for (;;) {
    const auto got = stream.sgetn(block, sizeof block);
    if (got <= 0) {
      break;
    }
    bytes.insert(bytes.end(), block, block + got);
  }
  return bytes;
}

// Writes `bytes` into a receiving stream buffer in pieces of `piece` bytes, as a body reader does;
// answers how many bytes it accepted.
inline std::size_t pour(std::streambuf& stream, const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  std::size_t accepted = 0;
  while (accepted < bytes.size()) {
    const auto step = std::min(piece, bytes.size() - accepted);
    const auto put = stream.sputn(reinterpret_cast<const char*>(bytes.data() + accepted), static_cast<std::streamsize>(step));
    accepted += static_cast<std::size_t>(put);
    stream.pubsync();
    if (static_cast<std::size_t>(put) < step) {
      break;
    }
  }
  return accepted;
}

}  // namespace pryden::shared::test
