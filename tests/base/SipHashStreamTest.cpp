#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/data/Hash.h"

namespace quillo::data {
namespace {

// The same bytes in pieces of every awkward size give the value of one hash over all of them,
// for messages that end inside a word and on its boundary.
TEST(SipHashStreamTest, PiecesOfAnySizeHashAsTheWholeMessage) {
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  }
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                                   std::size_t{64}, std::size_t{999}}) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{13}, std::size_t{1000}}) {
      SCOPED_TRACE(std::to_string(length) + " bytes in pieces of " + std::to_string(piece));
      SipHashStream stream(0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull);
      for (std::size_t from = 0; from < length; from += piece) {
        stream.update(bytes.data() + from, std::min(piece, length - from));
      }
      EXPECT_EQ(stream.length(), length);
      EXPECT_EQ(stream.finish(), sipHash24(bytes.data(), length, 0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull));
    }
  }
}

}  // namespace
}  // namespace quillo::data
