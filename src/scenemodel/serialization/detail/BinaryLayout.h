#pragma once

// Little-endian loads and stores at byte offsets of packed wire records. Byte-wise on purpose:
// the offsets are unaligned and the layout must not depend on the host's byte order.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pryden::shared::detail {

inline void storeU16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void storeU32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}
inline void storeU64(std::uint8_t* at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    at[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}
inline void storeI32(std::uint8_t* at, std::int32_t v) { storeU32(at, static_cast<std::uint32_t>(v)); }
inline void storeF32(std::uint8_t* at, float v) { storeU32(at, std::bit_cast<std::uint32_t>(v)); }
inline void storeF64(std::uint8_t* at, double v) { storeU64(at, std::bit_cast<std::uint64_t>(v)); }

inline std::uint16_t loadU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
inline std::uint32_t loadU32(const std::uint8_t* at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | at[i];
  }
  return v;
}
inline std::uint64_t loadU64(const std::uint8_t* at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) {
    v = (v << 8) | at[i];
  }
  return v;
}
inline std::int32_t loadI32(const std::uint8_t* at) { return static_cast<std::int32_t>(loadU32(at)); }
inline float loadF32(const std::uint8_t* at) { return std::bit_cast<float>(loadU32(at)); }
inline double loadF64(const std::uint8_t* at) { return std::bit_cast<double>(loadU64(at)); }

// A magic word as the u32 whose little-endian bytes are the four characters in their written
// order: fourCc("HSEM") goes on the wire as 'H' 'S' 'E' 'M'.
constexpr std::uint32_t fourCc(std::string_view text) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

// The four bytes of a magic word as printable text for log lines (other bytes as '?').
inline std::string magicText(std::uint32_t magic) {
  std::string text(4, '?');
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>(magic >> (8 * i));
    if (c >= 0x20 && c < 0x7f) {
      text[i] = static_cast<char>(c);
    }
  }
  return text;
}

}  // namespace pryden::shared::detail
