#include "base/data/Hash.h"

#include <cstring>

namespace quillo::data {

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) {
  return (x << b) | (x >> (64 - b));
}

inline void sipRound(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = rotl(v1, 13);
  v1 ^= v0;
  v0 = rotl(v0, 32);
  v2 += v3;
  v3 = rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = rotl(v1, 17);
  v1 ^= v2;
  v2 = rotl(v2, 32);
}

inline std::uint64_t readLittleEndian64(const unsigned char* p) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) {
    word = (word << 8) | p[i];
  }
  return word;
}

}  // namespace

std::uint64_t sipHash24(const void* data, std::size_t size, std::uint64_t k0, std::uint64_t k1) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint64_t v0 = 0x736f6d6570736575ull ^ k0;
  std::uint64_t v1 = 0x646f72616e646f6dull ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ull ^ k0;
  std::uint64_t v3 = 0x7465646279746573ull ^ k1;

  const std::size_t whole = size - size % 8;
  for (std::size_t offset = 0; offset < whole; offset += 8) {
    const std::uint64_t m = readLittleEndian64(bytes + offset);
    v3 ^= m;
    sipRound(v0, v1, v2, v3);
    sipRound(v0, v1, v2, v3);
    v0 ^= m;
  }

  std::uint64_t last = static_cast<std::uint64_t>(size & 0xff) << 56;
  for (std::size_t i = 0; i < size % 8; ++i) {
    last |= static_cast<std::uint64_t>(bytes[whole + i]) << (8 * i);
  }
  v3 ^= last;
  sipRound(v0, v1, v2, v3);
  sipRound(v0, v1, v2, v3);
  v0 ^= last;

  v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) {
    sipRound(v0, v1, v2, v3);
  }
  return v0 ^ v1 ^ v2 ^ v3;
}

void hashCombineBytes(std::uint64_t& h, const void* data, std::size_t size) {
  h = sipHash24(data, size, h, 0);
}

void hashCombine(std::uint64_t& h, std::string_view text) {
  if (!text.empty()) {
    hashCombineBytes(h, text.data(), text.size());
  }
}

void hashCombine(std::uint64_t& h, std::u16string_view text) {
  if (text.empty()) {
    return;
  }
  // char16_t is stored little-endian on every machine we build for; the peer hashes the same bytes.
  static_assert(sizeof(char16_t) == 2);
  hashCombineBytes(h, text.data(), text.size() * 2);
}

void hashCombine(std::uint64_t& h, const glm::vec3& v, float scalar) {
  hashCombine(h, v);
  hashCombine(h, scalar);
}

void hashCombine(std::uint64_t& h, const glm::mat3& m) {
  for (int c = 0; c < 3; ++c) {
    hashCombine(h, m[c]);
  }
}

void hashCombine(std::uint64_t& h, const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    hashCombine(h, m[c]);
  }
}

void hashCombine(std::uint64_t& h, const std::pair<std::uint64_t, std::uint64_t>& pair) {
  hashCombine(h, pair.first);
  hashCombine(h, pair.second);
}

namespace {

template <typename T>
std::uint64_t hashArray(std::span<const T> values) {
  if (values.empty()) {
    return 0;
  }
  std::uint64_t h = 0;
  hashCombineBytes(h, values.data(), values.size_bytes());
  return h;
}

}  // namespace

std::uint64_t hashIndexArray(std::span<const std::uint32_t> indices) {
  return hashArray(indices);
}

std::uint64_t hashVec2Array(std::span<const glm::vec2> values) {
  static_assert(sizeof(glm::vec2) == 8);
  return hashArray(values);
}

std::uint64_t hashVec3Array(std::span<const glm::vec3> values) {
  static_assert(sizeof(glm::vec3) == 12);
  return hashArray(values);
}

}  // namespace quillo::data
