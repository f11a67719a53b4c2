#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

namespace quillo::data {

// The 64-bit id of every scene record and named object, chosen by the scene's sender.
// All ones means "invalid"; 0 is a legal value that the scene repository treats as "no id".
struct Identifier {
  std::uint64_t value = ~std::uint64_t{0};

  constexpr Identifier() = default;
  constexpr Identifier(std::uint64_t v) : value(v) {}  // NOLINT: ids are written as plain numbers

  constexpr bool isValid() const { return value != ~std::uint64_t{0}; }
  constexpr bool isAssigned() const { return value != 0 && isValid(); }

  constexpr bool operator==(const Identifier& other) const = default;
  constexpr bool operator<(const Identifier& other) const { return value < other.value; }

  // Wraps modulo 2^64, as the id generators expect.
  constexpr Identifier& operator++() {
    ++value;
    return *this;
  }

  std::string toString() const { return std::to_string(value); }
  // High and low 32 bits as signed integers, for ids written into GPU buffers.
  std::pair<std::int32_t, std::int32_t> toInt2() const {
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(value >> 32)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(value))};
  }
};

inline constexpr Identifier nullIdentifier{0};
inline constexpr Identifier invalidIdentifier{};

std::ostream& operator<<(std::ostream& out, const Identifier& id);

// 64-bit FNV-1a over bytes.
constexpr std::uint64_t fnv1a64(const unsigned char* bytes, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Hasher for unordered containers keyed by ids or other 64-bit keys: FNV-1a over the eight bytes,
// least significant first.
struct IdHash {
  std::size_t operator()(std::uint64_t key) const {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) {
      bytes[i] = static_cast<unsigned char>(key >> (8 * i));
    }
    return fnv1a64(bytes, 8);
  }
  std::size_t operator()(const Identifier& id) const { return (*this)(id.value); }
};

}  // namespace quillo::data

template <>
struct std::hash<quillo::data::Identifier> {
  std::size_t operator()(const quillo::data::Identifier& id) const { return quillo::data::IdHash{}(id); }
};
