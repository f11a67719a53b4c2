#pragma once

// Content hashes: a running 64-bit value into which values are folded one at a time with
// SipHash-2-4, keyed by the running value (k0 = h, k1 = 0). A chain starts at 0. Values are fed as
// their little-endian in-memory bytes, so results match any little-endian peer.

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

inline void hashCombine(std::uint64_t& h, bool v) { hashCombineBytes(h, &v, 1); }
inline void hashCombine(std::uint64_t& h, char v) { hashCombineBytes(h, &v, 1); }
inline void hashCombine(std::uint64_t& h, unsigned char v) { hashCombineBytes(h, &v, 1); }
inline void hashCombine(std::uint64_t& h, std::int32_t v) { hashCombineBytes(h, &v, 4); }
inline void hashCombine(std::uint64_t& h, std::uint32_t v) { hashCombineBytes(h, &v, 4); }
inline void hashCombine(std::uint64_t& h, float v) { hashCombineBytes(h, &v, 4); }
inline void hashCombine(std::uint64_t& h, std::int64_t v) { hashCombineBytes(h, &v, 8); }
inline void hashCombine(std::uint64_t& h, std::uint64_t v) { hashCombineBytes(h, &v, 8); }
inline void hashCombine(std::uint64_t& h, double v) { hashCombineBytes(h, &v, 8); }
inline void hashCombine(std::uint64_t& h, const Identifier& v) { hashCombineBytes(h, &v.value, 8); }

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
