#pragma once

// Content hashes: a running 64-bit value into which values are folded one at a time with
// SipHash-2-4, keyed by the running value (k0 = h, k1 = 0). A chain starts at 0. Values are fed as
// their little-endian in-memory bytes, so results match any little-endian peer.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/data/Identifier.h"

namespace quillo::data {

std::uint64_t sipHash24(const void* data, std::size_t size, std::uint64_t k0, std::uint64_t k1);

// One SipHash step over a byte range; a size of 0 still performs a step.
void hashCombineBytes(std::uint64_t& h, const void* data, std::size_t size);

namespace detail {

constexpr std::uint64_t sipRotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  constexpr SipState(std::uint64_t k0, std::uint64_t k1)
      : v0(0x736f6d6570736575ull ^ k0), v1(0x646f72616e646f6dull ^ k1), v2(0x6c7967656e657261ull ^ k0),
        v3(0x7465646279746573ull ^ k1) {}

  constexpr void round() {
    v0 += v1;
    v1 = sipRotl(v1, 13);
    v1 ^= v0;
    v0 = sipRotl(v0, 32);
    v2 += v3;
    v3 = sipRotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = sipRotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = sipRotl(v1, 17);
    v1 ^= v2;
    v2 = sipRotl(v2, 32);
  }
  // One 8-byte message word, two compression rounds.
  constexpr void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  }
  constexpr std::uint64_t finish() {
    v2 ^= 0xff;
    round();
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

// A chain step over a value of 1 to 8 bytes, its little-endian bytes given as `bytes`: the same as
// hashCombineBytes over them, with the message length known at compile time.
template <std::size_t Size>
  requires(Size >= 1 && Size <= 8)
constexpr void hashCombineWord(std::uint64_t& h, std::uint64_t bytes) {
  SipState s(h, 0);
  constexpr std::uint64_t length = std::uint64_t{Size} << 56;
  if constexpr (Size == 8) {
    s.compress(bytes);
    s.compress(length);
  } else {
    s.compress(length | bytes);
  }
  h = s.finish();
}

}  // namespace detail

// SipHash-2-4 over bytes that come in pieces: finish() gives what sipHash24 gives over all of them
// at once with the same keys. For an array hashed while it arrives.
class SipHashStream {
public:
  SipHashStream(std::uint64_t k0, std::uint64_t k1) : m_state(k0, k1) {}

  void update(const void* data, std::size_t size);
  // Once, after the last piece.
  std::uint64_t finish();
  std::uint64_t length() const { return m_length; }

private:
  detail::SipState m_state;
  std::uint64_t m_tail = 0;  // the bytes of an incomplete word, little-endian
  std::size_t m_tailBytes = 0;
  std::uint64_t m_length = 0;
};

inline void hashCombine(std::uint64_t& h, bool v) { detail::hashCombineWord<1>(h, v ? 1 : 0); }
inline void hashCombine(std::uint64_t& h, char v) { detail::hashCombineWord<1>(h, static_cast<unsigned char>(v)); }
inline void hashCombine(std::uint64_t& h, unsigned char v) { detail::hashCombineWord<1>(h, v); }
inline void hashCombine(std::uint64_t& h, std::int32_t v) {
  detail::hashCombineWord<4>(h, static_cast<std::uint32_t>(v));
}
inline void hashCombine(std::uint64_t& h, std::uint32_t v) { detail::hashCombineWord<4>(h, v); }
inline void hashCombine(std::uint64_t& h, float v) { detail::hashCombineWord<4>(h, std::bit_cast<std::uint32_t>(v)); }
inline void hashCombine(std::uint64_t& h, std::int64_t v) {
  detail::hashCombineWord<8>(h, static_cast<std::uint64_t>(v));
}
inline void hashCombine(std::uint64_t& h, std::uint64_t v) { detail::hashCombineWord<8>(h, v); }
inline void hashCombine(std::uint64_t& h, double v) { detail::hashCombineWord<8>(h, std::bit_cast<std::uint64_t>(v)); }
inline void hashCombine(std::uint64_t& h, const Identifier& v) { detail::hashCombineWord<8>(h, v.value); }

// Enumerations are fed as the 32-bit integers they are stored as.
template <typename E>
  requires std::is_enum_v<E>
void hashCombine(std::uint64_t& h, E v) {
  hashCombine(h, static_cast<std::int32_t>(v));
}

// 8-bit text: its bytes without terminator; an empty text leaves h unchanged.
void hashCombine(std::uint64_t& h, std::string_view text);
inline void hashCombine(std::uint64_t& h, const char* text) { hashCombine(h, std::string_view(text)); }
// UTF-16 text: two little-endian bytes per code unit; an empty text leaves h unchanged.
void hashCombine(std::uint64_t& h, std::u16string_view text);

// Vectors and matrices: one step per component, matrices column by column.
template <int N, typename T, glm::qualifier Q>
void hashCombine(std::uint64_t& h, const glm::vec<N, T, Q>& v) {
  for (int i = 0; i < N; ++i) {
    hashCombine(h, v[i]);
  }
}
void hashCombine(std::uint64_t& h, const glm::vec3& v, float scalar);
void hashCombine(std::uint64_t& h, const glm::mat3& m);
void hashCombine(std::uint64_t& h, const glm::mat4& m);
void hashCombine(std::uint64_t& h, const std::pair<std::uint64_t, std::uint64_t>& pair);

// Array hashes: a new chain with one byte-range step over the whole array; empty gives 0.
std::uint64_t hashIndexArray(std::span<const std::uint32_t> indices);
std::uint64_t hashVec2Array(std::span<const glm::vec2> values);
std::uint64_t hashVec3Array(std::span<const glm::vec3> values);

// FNV-1a over text bytes, for unordered containers keyed by texts.
struct TextHash {
  std::size_t operator()(std::string_view text) const {
    return fnv1a64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
};

}  // namespace quillo::data
