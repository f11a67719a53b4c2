/*
 * Folds byte ranges and values into a running 64-bit hash, and hashes whole arrays in one step.
 * sipHash24 works on bytes that are all at hand; SipHashStream reaches the same result for bytes
 * that come in pieces by carrying the incomplete word from one update to the next. The byte-range
 * steps use the running value as key and overwrite it with the result, so the order of steps
 * changes the hash. Composite values are split into one step per part.
 */
#include "base/data/Hash.h"

#include <bit>
#include <cstring>

namespace quillo::data {

namespace {

// One unaligned load; the word is the bytes read as little-endian whatever the host.
inline std::uint64_t loadLittleEndian64(const unsigned char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

}  // namespace

std::uint64_t sipHash24(const void* data, std::size_t size, std::uint64_t k0, std::uint64_t k1) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  detail::SipState s(k0, k1);
  const std::size_t whole = size - size % 8;
  for (std::size_t offset = 0; offset < whole; offset += 8) {
    s.compress(loadLittleEndian64(bytes + offset));
  }
  // The closing word carries size mod 256 in its top byte and the 0 to 7 leftover bytes below it:
  // for 11 bytes, 0x0b on top and three bytes in bits 0 to 23. It is fed even when nothing is left
  // over.
  std::uint64_t last = static_cast<std::uint64_t>(size & 0xff) << 56;
  for (std::size_t i = 0; i < size % 8; ++i) {
    last |= static_cast<std::uint64_t>(bytes[whole + i]) << (8 * i);
  }
  s.compress(last);
  return s.finish();
}

void SipHashStream::update(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  m_length += size;
  std::size_t offset = 0;
  // Completes the word left by the previous call before whole words are read directly. With 3
  // bytes held and 7 arriving, five complete the word and the last loop keeps two.
  while (m_tailBytes != 0 && offset < size) {
    m_tail |= static_cast<std::uint64_t>(bytes[offset++]) << (8 * m_tailBytes);
    if (++m_tailBytes == 8) {
      m_state.compress(m_tail);
      m_tail = 0;
      m_tailBytes = 0;
    }
  }
  for (; offset + 8 <= size; offset += 8) {
    m_state.compress(loadLittleEndian64(bytes + offset));
  }
  for (; offset < size; ++offset) {
    m_tail |= static_cast<std::uint64_t>(bytes[offset]) << (8 * m_tailBytes++);
  }
}

std::uint64_t SipHashStream::finish() {
  m_state.compress(m_tail | (static_cast<std::uint64_t>(m_length & 0xff) << 56));
  return m_state.finish();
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
  // A step over zero bytes would still change the chain, so the empty array needs its own exit to
  // give 0.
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
  // The raw memory is hashed, so padding between components would get into the result.
  static_assert(sizeof(glm::vec2) == 8);
  return hashArray(values);
}

std::uint64_t hashVec3Array(std::span<const glm::vec3> values) {
  static_assert(sizeof(glm::vec3) == 12);
  return hashArray(values);
}

}  // namespace quillo::data
