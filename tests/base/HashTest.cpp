/*
 * Pins the exact 64-bit results of SipHash-2-4 and of the chain hashes built on it, checked
 * against known vectors, a plain byte-wise implementation and single steps done by hand. A chain
 * is one integer that hashCombine updates in place: its old value becomes the first key half, the
 * second half is 0, and the bytes of the new value are the message. The order and width of the
 * values therefore shape the result. Array hashes instead take one step from key 0 over the whole
 * array. Each test builds its own chains, so none relies on another having run.
 */
#include "base/data/Hash.h"

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace quillo::data {
namespace {

// Reference outputs of SipHash-2-4 for key 00..0f and messages 00, 00 01, ... of length 0 to 63.
constexpr unsigned char kVectors[64][8] = {
    {0x31, 0x0e, 0x0e, 0xdd, 0x47, 0xdb, 0x6f, 0x72}, {0xfd, 0x67, 0xdc, 0x93, 0xc5, 0x39, 0xf8, 0x74},
    {0x5a, 0x4f, 0xa9, 0xd9, 0x09, 0x80, 0x6c, 0x0d}, {0x2d, 0x7e, 0xfb, 0xd7, 0x96, 0x66, 0x67, 0x85},
    {0xb7, 0x87, 0x71, 0x27, 0xe0, 0x94, 0x27, 0xcf}, {0x8d, 0xa6, 0x99, 0xcd, 0x64, 0x55, 0x76, 0x18},
    {0xce, 0xe3, 0xfe, 0x58, 0x6e, 0x46, 0xc9, 0xcb}, {0x37, 0xd1, 0x01, 0x8b, 0xf5, 0x00, 0x02, 0xab},
    {0x62, 0x24, 0x93, 0x9a, 0x79, 0xf5, 0xf5, 0x93}, {0xb0, 0xe4, 0xa9, 0x0b, 0xdf, 0x82, 0x00, 0x9e},
    {0xf3, 0xb9, 0xdd, 0x94, 0xc5, 0xbb, 0x5d, 0x7a}, {0xa7, 0xad, 0x6b, 0x22, 0x46, 0x2f, 0xb3, 0xf4},
    {0xfb, 0xe5, 0x0e, 0x86, 0xbc, 0x8f, 0x1e, 0x75}, {0x90, 0x3d, 0x84, 0xc0, 0x27, 0x56, 0xea, 0x14},
    {0xee, 0xf2, 0x7a, 0x8e, 0x90, 0xca, 0x23, 0xf7}, {0xe5, 0x45, 0xbe, 0x49, 0x61, 0xca, 0x29, 0xa1},
    {0xdb, 0x9b, 0xc2, 0x57, 0x7f, 0xcc, 0x2a, 0x3f}, {0x94, 0x47, 0xbe, 0x2c, 0xf5, 0xe9, 0x9a, 0x69},
    {0x9c, 0xd3, 0x8d, 0x96, 0xf0, 0xb3, 0xc1, 0x4b}, {0xbd, 0x61, 0x79, 0xa7, 0x1d, 0xc9, 0x6d, 0xbb},
    {0x98, 0xee, 0xa2, 0x1a, 0xf2, 0x5c, 0xd6, 0xbe}, {0xc7, 0x67, 0x3b, 0x2e, 0xb0, 0xcb, 0xf2, 0xd0},
    {0x88, 0x3e, 0xa3, 0xe3, 0x95, 0x67, 0x53, 0x93}, {0xc8, 0xce, 0x5c, 0xcd, 0x8c, 0x03, 0x0c, 0xa8},
    {0x94, 0xaf, 0x49, 0xf6, 0xc6, 0x50, 0xad, 0xb8}, {0xea, 0xb8, 0x85, 0x8a, 0xde, 0x92, 0xe1, 0xbc},
    {0xf3, 0x15, 0xbb, 0x5b, 0xb8, 0x35, 0xd8, 0x17}, {0xad, 0xcf, 0x6b, 0x07, 0x63, 0x61, 0x2e, 0x2f},
    {0xa5, 0xc9, 0x1d, 0xa7, 0xac, 0xaa, 0x4d, 0xde}, {0x71, 0x65, 0x95, 0x87, 0x66, 0x50, 0xa2, 0xa6},
    {0x28, 0xef, 0x49, 0x5c, 0x53, 0xa3, 0x87, 0xad}, {0x42, 0xc3, 0x41, 0xd8, 0xfa, 0x92, 0xd8, 0x32},
    {0xce, 0x7c, 0xf2, 0x72, 0x2f, 0x51, 0x27, 0x71}, {0xe3, 0x78, 0x59, 0xf9, 0x46, 0x23, 0xf3, 0xa7},
    {0x38, 0x12, 0x05, 0xbb, 0x1a, 0xb0, 0xe0, 0x12}, {0xae, 0x97, 0xa1, 0x0f, 0xd4, 0x34, 0xe0, 0x15},
    {0xb4, 0xa3, 0x15, 0x08, 0xbe, 0xff, 0x4d, 0x31}, {0x81, 0x39, 0x62, 0x29, 0xf0, 0x90, 0x79, 0x02},
    {0x4d, 0x0c, 0xf4, 0x9e, 0xe5, 0xd4, 0xdc, 0xca}, {0x5c, 0x73, 0x33, 0x6a, 0x76, 0xd8, 0xbf, 0x9a},
    {0xd0, 0xa7, 0x04, 0x53, 0x6b, 0xa9, 0x3e, 0x0e}, {0x92, 0x59, 0x58, 0xfc, 0xd6, 0x42, 0x0c, 0xad},
    {0xa9, 0x15, 0xc2, 0x9b, 0xc8, 0x06, 0x73, 0x18}, {0x95, 0x2b, 0x79, 0xf3, 0xbc, 0x0a, 0xa6, 0xd4},
    {0xf2, 0x1d, 0xf2, 0xe4, 0x1d, 0x45, 0x35, 0xf9}, {0x87, 0x57, 0x75, 0x19, 0x04, 0x8f, 0x53, 0xa9},
    {0x10, 0xa5, 0x6c, 0xf5, 0xdf, 0xcd, 0x9a, 0xdb}, {0xeb, 0x75, 0x09, 0x5c, 0xcd, 0x98, 0x6c, 0xd0},
    {0x51, 0xa9, 0xcb, 0x9e, 0xcb, 0xa3, 0x12, 0xe6}, {0x96, 0xaf, 0xad, 0xfc, 0x2c, 0xe6, 0x66, 0xc7},
    {0x72, 0xfe, 0x52, 0x97, 0x5a, 0x43, 0x64, 0xee}, {0x5a, 0x16, 0x45, 0xb2, 0x76, 0xd5, 0x92, 0xa1},
    {0xb2, 0x74, 0xcb, 0x8e, 0xbf, 0x87, 0x87, 0x0a}, {0x6f, 0x9b, 0xb4, 0x20, 0x3d, 0xe7, 0xb3, 0x81},
    {0xea, 0xec, 0xb2, 0xa3, 0x0b, 0x22, 0xa8, 0x7f}, {0x99, 0x24, 0xa4, 0x3c, 0xc1, 0x31, 0x57, 0x24},
    {0xbd, 0x83, 0x8d, 0x3a, 0xaf, 0xbf, 0x8d, 0xb7}, {0x0b, 0x1a, 0x2a, 0x32, 0x65, 0xd5, 0x1a, 0xea},
    {0x13, 0x50, 0x79, 0xa3, 0x23, 0x1c, 0xe6, 0x60}, {0x93, 0x2b, 0x28, 0x46, 0xe4, 0xd7, 0x06, 0x66},
    {0xe1, 0x91, 0x5f, 0x5c, 0xb1, 0xec, 0xa4, 0x6c}, {0xf3, 0x25, 0x96, 0x5c, 0xa1, 0x6d, 0x62, 0x9f},
    {0x57, 0x5f, 0xf2, 0x8e, 0x60, 0x38, 0x1b, 0xe5}, {0x72, 0x45, 0x06, 0xeb, 0x4c, 0x32, 0x8a, 0x95},
};

// The copy keeps the host's byte order, so the name holds on a little-endian host: bytes 00 01 ..
// 07 become 0x0706050403020100. Copying also allows any alignment of the source.
std::uint64_t littleEndian(const unsigned char* bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, 8);
  return value;
}

// The implementation the chains were defined with: byte-wise loads, one call per value. The
// hashes are stored and compared with peers, so the faster one must give exactly these values.
namespace reference {

// b must lie between 1 and 63, because 0 would shift by the full 64 bits, which is undefined. The
// callers pass 13, 16, 17, 21 and 32.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Changes the four state words of the caller in place. The statements cannot be reordered freely,
// since most read a word that an earlier one has just changed.
void sipRound(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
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

// Runs two rounds per 8-byte word and four at the end. With size 0 no byte is read, so data may
// then be null.
std::uint64_t sipHash24(const void* data, std::size_t size, std::uint64_t k0, std::uint64_t k1) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint64_t v0 = 0x736f6d6570736575ull ^ k0;
  std::uint64_t v1 = 0x646f72616e646f6dull ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ull ^ k0;
  std::uint64_t v3 = 0x7465646279746573ull ^ k1;
  // Rounds down to a multiple of 8: size 19 gives 16, which leaves three tail bytes for the last
  // block.
  const std::size_t whole = size - size % 8;
  for (std::size_t offset = 0; offset < whole; offset += 8) {
    std::uint64_t m = 0;
    // Going from the highest byte down puts bytes[offset] in the lowest 8 bits, whatever the byte
    // order of the host.
    for (int i = 7; i >= 0; --i) {
      m = (m << 8) | bytes[offset + i];
    }
    // The word enters v3 before the rounds and v0 after them; both halves belong to the algorithm
    // and must use the same m.
    v3 ^= m;
    sipRound(v0, v1, v2, v3);
    sipRound(v0, v1, v2, v3);
    v0 ^= m;
  }
  // The last block is mixed in even when no tail bytes remain. Its top byte is the length modulo
  // 256 and the tail fills it from the bottom: for size 19 the top byte is 0x13 and bytes 16 to 18
  // occupy bits 0 to 23.
  std::uint64_t last = static_cast<std::uint64_t>(size & 0xff) << 56;
  for (std::size_t i = 0; i < size % 8; ++i) {
    last |= static_cast<std::uint64_t>(bytes[whole + i]) << (8 * i);
  }
  v3 ^= last;
  sipRound(v0, v1, v2, v3);
  sipRound(v0, v1, v2, v3);
  v0 ^= last;
  // Marks the switch to finalisation, so it must come after the last block and before the four
  // closing rounds.
  v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) {
    sipRound(v0, v1, v2, v3);
  }
  return v0 ^ v1 ^ v2 ^ v3;
}

// One chain step: the old h is the key and is then overwritten by the result. It reads the
// object's raw bytes, so T must have no padding, whose contents would be arbitrary.
template <typename T>
void combine(std::uint64_t& h, const T& value) {
  h = sipHash24(&value, sizeof value, h, 0);
}

}  // namespace reference

// Compares the library with the reference in three parts: raw messages, chains of mixed values,
// and whole arrays. All draw from one generator, so adding or removing a draw changes every later
// input.
TEST(HashTest, MatchesTheByteWiseImplementationOnRandomInput) {
  // A fixed seed repeats the same generator sequence on each run, so a failing trial can be
  // reproduced.
  std::mt19937_64 rng(20261219);
  // The largest size is 4095 and the largest offset 15, which ends at byte 4110 and stays inside
  // the 4112 allocated.
  std::vector<unsigned char> buffer(4096 + 16);
  for (auto& b : buffer) b = static_cast<unsigned char>(rng());
  for (int trial = 0; trial < 2000; ++trial) {
    // Every length up to a few blocks, then longer ones, at every alignment.
    const std::size_t size = trial < 200 ? static_cast<std::size_t>(trial) : rng() % 4096;
    // Sixteen offsets cover every misalignment that a load of 8 or 16 bytes can meet.
    const std::size_t offset = rng() % 16;
    const std::uint64_t k0 = rng();
    // Even trials use 0 as the second key half, as the chains do; odd ones exercise a full key.
    const std::uint64_t k1 = trial % 2 == 0 ? 0 : rng();
    SCOPED_TRACE(testing::Message() << "size " << size << " offset " << offset);
    ASSERT_EQ(sipHash24(buffer.data() + offset, size, k0, k1), reference::sipHash24(buffer.data() + offset, size, k0, k1));
  }

  // Chains of values of every width, folded one step per value (per component for vectors and
  // matrices) from a random start.
  std::uniform_real_distribution<float> real(-1e6f, 1e6f);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    std::uint64_t h = rng();
    // Both chains start equal and must take the same steps in the same order. A difference in one
    // step changes the key of the next, so comparing once at the end of the trial is enough.
    std::uint64_t expected = h;
    for (int i = 0; i < 50; ++i) {
      const float f = real(rng);
      const double d = real(rng) * 1e-3;
      const auto i32 = static_cast<std::int32_t>(rng());
      const auto u32 = static_cast<std::uint32_t>(rng());
      const auto i64 = static_cast<std::int64_t>(rng());
      const std::uint64_t u64 = rng();
      const bool b = (rng() & 1) != 0;
      // Random bytes include values from 0x80 up, where a char may be negative; a widening to int
      // would show as a mismatch.
      const auto c = static_cast<char>(rng());
      const auto uc = static_cast<unsigned char>(rng());
      const Identifier id{rng()};
      hashCombine(h, f);
      hashCombine(h, d);
      hashCombine(h, i32);
      hashCombine(h, u32);
      hashCombine(h, i64);
      hashCombine(h, u64);
      hashCombine(h, b);
      hashCombine(h, c);
      hashCombine(h, uc);
      hashCombine(h, id);
      reference::combine(expected, f);
      reference::combine(expected, d);
      reference::combine(expected, i32);
      reference::combine(expected, u32);
      reference::combine(expected, i64);
      reference::combine(expected, u64);
      reference::combine(expected, b);
      reference::combine(expected, c);
      reference::combine(expected, uc);
      // Passes the bare 64-bit value, which demands that an Identifier adds nothing to the chain
      // beyond its eight bytes.
      reference::combine(expected, id.value);
    }
    glm::mat4 m;
    for (int col = 0; col < 4; ++col) {
      for (int row = 0; row < 4; ++row) {
        // The column index runs in the outer loop, so the reference folds the sixteen floats
        // column by column, one step each.
        m[col][row] = real(rng);
        reference::combine(expected, m[col][row]);
      }
    }
    hashCombine(h, m);
    ASSERT_EQ(h, expected);
  }

  // Array hashes: one step over the array's bytes.
  for (int trial = 0; trial < 100; ++trial) {
    // The length can be 0, so the rule for empty arrays may be met here as well.
    std::vector<glm::vec3> vertices(rng() % 1000);
    for (auto& v : vertices) v = {real(rng), real(rng), real(rng)};
    std::vector<glm::vec2> texcoords(rng() % 1000);
    for (auto& t : texcoords) t = {real(rng), real(rng)};
    std::vector<std::uint32_t> indices(rng() % 1000);
    for (auto& i : indices) i = static_cast<std::uint32_t>(rng());
    // An empty array must give 0, not the hash of an empty message. Otherwise the elements are
    // hashed as one packed block, for example 12 bytes per vec3, with both key halves 0.
    const auto arrayHash = [](const auto& array) {
      return array.empty() ? 0 : reference::sipHash24(array.data(), array.size() * sizeof(array[0]), 0, 0);
    };
    ASSERT_EQ(hashVec3Array(vertices), arrayHash(vertices));
    ASSERT_EQ(hashVec2Array(texcoords), arrayHash(texcoords));
    ASSERT_EQ(hashIndexArray(indices), arrayHash(indices));
  }
}

TEST(HashTest, SipHash24MatchesReferenceVectors) {
  unsigned char key[16];
  unsigned char message[64];
  for (int i = 0; i < 16; ++i) key[i] = static_cast<unsigned char>(i);
  for (int i = 0; i < 64; ++i) message[i] = static_cast<unsigned char>(i);
  // The key bytes 00 to 0f split into k0 = 0x0706050403020100 and k1 = 0x0f0e0d0c0b0a0908.
  const std::uint64_t k0 = littleEndian(key);
  const std::uint64_t k1 = littleEndian(key + 8);
  // Lengths 0 to 63 combine each tail length from 0 to 7 with zero to seven whole words. EXPECT
  // lets the loop go on, so a failure shows all the lengths affected.
  for (int length = 0; length < 64; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(sipHash24(message, length, k0, k1), littleEndian(kVectors[length]));
  }
}

// Empty text takes no step at all, while hashCombineBytes with zero bytes does take one: it hashes
// the empty message under the key 1234. Callers that switch between the two would change their
// stored hashes.
TEST(HashTest, EmptyTextsLeaveTheChainUnchanged) {
  std::uint64_t h = 1234;
  hashCombine(h, std::string_view{});
  hashCombine(h, std::u16string_view{});
  hashCombine(h, "");
  EXPECT_EQ(h, 1234u);
  hashCombineBytes(h, nullptr, 0);
  EXPECT_NE(h, 1234u);
  EXPECT_EQ(h, sipHash24(nullptr, 0, 1234, 0));
}

// Each row folds one value into a chain from 0; the expected value is the same step done by hand.
TEST(HashTest, EachValueKindFeedsItsOwnBytes) {
  // With the chain at 0 both key halves are 0, so a single fold equals a plain hash of the value's
  // bytes.
  const auto step = [](const void* bytes, std::size_t size) { return sipHash24(bytes, size, 0, 0); };
  const auto fold = [](auto value) {
    std::uint64_t h = 0;
    hashCombine(h, value);
    return h;
  };
  const std::int32_t i32 = -7;
  const std::uint32_t u32 = 7;
  const float f = 1.5f;
  const std::int64_t i64 = -7;
  const std::uint64_t u64 = 7;
  const double d = 1.5;
  const bool b = true;
  const char c = 'x';
  const unsigned char uc = 200;
  // An enum is folded as its underlying type, so Kind::A must match the four bytes of the integer
  // 3. Changing the underlying type would change the hash.
  enum class Kind : std::int32_t { A = 3 };
  const std::int32_t three = 3;
  const std::uint64_t idValue = 99;
  EXPECT_EQ(fold(i32), step(&i32, 4));
  EXPECT_EQ(fold(u32), step(&u32, 4));
  EXPECT_EQ(fold(f), step(&f, 4));
  EXPECT_EQ(fold(i64), step(&i64, 8));
  EXPECT_EQ(fold(u64), step(&u64, 8));
  EXPECT_EQ(fold(d), step(&d, 8));
  EXPECT_EQ(fold(b), step(&b, 1));
  EXPECT_EQ(fold(c), step(&c, 1));
  EXPECT_EQ(fold(uc), step(&uc, 1));
  EXPECT_EQ(fold(Kind::A), step(&three, 4));
  EXPECT_EQ(fold(Identifier{99}), step(&idValue, 8));
  // Text contributes its characters without a terminator or a length, hence three bytes for "abc".
  EXPECT_EQ(fold(std::string("abc")), step("abc", 3));
  const unsigned char utf16[] = {'a', 0, 0xe9, 0};  // "aé" as little-endian code units
  EXPECT_EQ(fold(std::u16string(u"a\u00e9")), step(utf16, 4));
}

// Shows which groupings of the same data give equal chains and which do not.
TEST(HashTest, WidthAndComponentOrderMatter) {
  std::uint64_t four = 0;
  hashCombine(four, std::int32_t{0});
  std::uint64_t eight = 0;
  hashCombine(eight, std::int64_t{0});
  // Folding a zero still moves the chain away from 0, and four zero bytes differ from eight
  // because the length is part of the last block.
  EXPECT_NE(four, 0u);
  EXPECT_NE(four, eight);

  const glm::vec3 v(1.0f, 2.0f, 3.0f);
  std::uint64_t byComponent = 0;
  hashCombine(byComponent, v);
  std::uint64_t manual = 0;
  hashCombine(manual, 1.0f);
  hashCombine(manual, 2.0f);
  hashCombine(manual, 3.0f);
  EXPECT_EQ(byComponent, manual);
  std::uint64_t asRange = 0;
  // The same 12 bytes hashed in one step differ from three steps of four bytes, so a vector must
  // not be replaced by a byte range.
  hashCombineBytes(asRange, &v, sizeof(v));
  EXPECT_NE(byComponent, asRange);

  std::uint64_t vecThenScalar = 0;
  // Several arguments are folded from left to right. No type or boundary is recorded, so a vec3
  // followed by 4.0f equals the vec4 with the same components.
  hashCombine(vecThenScalar, v, 4.0f);
  std::uint64_t vec4 = 0;
  hashCombine(vec4, glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
  EXPECT_EQ(vecThenScalar, vec4);
}

TEST(HashTest, MatricesFeedColumnByColumn) {
  glm::mat4 m(0.0f);
  std::uint64_t manual = 0;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      // The entries 0 to 15 are all distinct, for example m[1][2] = 6, so swapping rows and
      // columns is bound to change the sequence.
      m[c][r] = static_cast<float>(c * 4 + r);
      hashCombine(manual, static_cast<float>(c * 4 + r));
    }
  }
  std::uint64_t h = 0;
  hashCombine(h, m);
  EXPECT_EQ(h, manual);

  std::uint64_t transposed = 0;
  hashCombine(transposed, glm::transpose(m));
  EXPECT_NE(h, transposed);
}

// Zero and minus zero compare equal yet hash differently, because the sign bit is part of the
// bytes.
TEST(HashTest, BitPatternsNotValuesAreHashed) {
  const auto fold = [](float value) {
    std::uint64_t h = 0;
    hashCombine(h, value);
    return h;
  };
  EXPECT_NE(fold(0.0f), fold(-0.0f));
  // Two NaN patterns that differ in their low bits. They are copied in as bits, since arithmetic
  // need not preserve them.
  std::uint32_t nanA = 0x7fc00001;
  std::uint32_t nanB = 0x7fc00002;
  float a = 0;
  float b = 0;
  std::memcpy(&a, &nanA, 4);
  std::memcpy(&b, &nanB, 4);
  EXPECT_NE(fold(a), fold(b));
}

// Empty arrays give 0. The byte counts below are elements times components times 4: 1 * 3 * 4 =
// 12, 2 * 2 * 4 = 16 and 3 * 4 = 12.
TEST(HashTest, ArrayHashes) {
  EXPECT_EQ(hashVec3Array({}), 0u);
  EXPECT_EQ(hashVec2Array({}), 0u);
  EXPECT_EQ(hashIndexArray({}), 0u);
  const std::vector<glm::vec3> one{{1.0f, 2.0f, 3.0f}};
  EXPECT_EQ(hashVec3Array(one), sipHash24(one.data(), 12, 0, 0));
  const std::vector<glm::vec2> uvs{{0.5f, 0.25f}, {1.0f, 0.0f}};
  EXPECT_EQ(hashVec2Array(uvs), sipHash24(uvs.data(), 16, 0, 0));
  const std::vector<std::uint32_t> indices{0, 1, 2};
  EXPECT_EQ(hashIndexArray(indices), sipHash24(indices.data(), 12, 0, 0));
}

// A pair takes two steps, first and then second, so exchanging the halves gives another key
// sequence.
TEST(HashTest, PairFeedsBothHalves) {
  std::uint64_t h = 0;
  hashCombine(h, std::pair<std::uint64_t, std::uint64_t>{1, 2});
  std::uint64_t manual = 0;
  hashCombine(manual, std::uint64_t{1});
  hashCombine(manual, std::uint64_t{2});
  EXPECT_EQ(h, manual);
}

}  // namespace
}  // namespace quillo::data
