#include "scenemodel/ArrayHashFollower.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pryden::shared {
namespace {

std::uint64_t wholeHash(const std::vector<std::uint8_t>& bytes) {
  return HashedArray<std::uint32_t>::hashOf(
      std::span<const std::uint32_t>(reinterpret_cast<const std::uint32_t*>(bytes.data()), bytes.size() / 4));
}

// Bytes reported final in pieces, while a writer fills what follows, hash as the whole array; a
// piece taken back and sent again with other bytes is hashed as sent the second time.
TEST(ArrayHashFollowerConcurrencyTest, TheHashMadeWhileBytesArriveIsTheArraysHash) {
  constexpr std::size_t size = (std::size_t{5} << 20) + 12;
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  }
  const struct {
    const char* name;
    std::size_t piece;
  } cases[] = {{"one piece", size}, {"odd pieces", 65537}, {"a mebibyte each", std::size_t{1} << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> received(size, 0);
    ArrayHashFollower follower(received.data(), size);
    for (std::size_t from = 0; from < size; from += c.piece) {
      const std::size_t count = std::min(c.piece, size - from);
      std::memcpy(received.data() + from, bytes.data() + from, count);
      follower.advance(from + count);
    }
    const auto hash = follower.finish();
    ASSERT_TRUE(hash.has_value());
    EXPECT_EQ(hash->value, wholeHash(bytes));
    EXPECT_EQ(hash->data, received.data());
    EXPECT_EQ(hash->size, size);
  }

  // The second half arrives, is taken back, and arrives again with other bytes.
  std::vector<std::uint8_t> received(size, 0);
  ArrayHashFollower follower(received.data(), size);
  std::memcpy(received.data(), bytes.data(), size / 2);
  follower.advance(size / 2);
  follower.pause(size / 2);
  std::memset(received.data() + size / 2, 0x5a, size - size / 2);
  follower.advance(size);
  EXPECT_FALSE(follower.finish() == std::nullopt);
  follower.pause(size / 2);
  EXPECT_EQ(follower.finish(), std::nullopt) << "not all bytes are final after the piece was taken back";
  std::memcpy(received.data() + size / 2, bytes.data() + size / 2, size - size / 2);
  follower.advance(size);
  const auto hash = follower.finish();
  ASSERT_TRUE(hash.has_value());
  EXPECT_EQ(hash->value, wholeHash(bytes));
}

}  // namespace
}  // namespace pryden::shared
