/*
 * Checks how texture keys compare, hash and are built from an image. The expected hash is
 * recomputed by two local helpers, so a change to the byte order, the constants or the way name
 * and profile are combined shows up as a mismatch. Equality and image conversion run as tables of
 * cases, with SCOPED_TRACE telling which row failed.
 */
#include "renderer/targets/TextureKey.h"

#include <unordered_set>

#include <gtest/gtest.h>

#include "detail/ImageFixtures.h"

namespace pryden {
namespace {

// FNV-1a 64 written out from its definition, apart from the code under test.
std::uint64_t referenceFnv(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // The cast stops bytes from 0x80 up being sign-extended where char is signed: 0xC3 would
    // otherwise enter the XOR as 0xFFFFFFFFFFFFFFC3. The key starting with \xc3\xa9 exercises
    // this.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The profile is hashed as eight bytes, lowest first, whatever the machine's own order:
// 0x0102030405060708 becomes 08 07 06 05 04 03 02 01. The products wrap modulo 2^64, which is well
// defined for unsigned types.
std::uint64_t referenceHash(const std::string& name, std::uint64_t profile) {
  std::string littleEndian;
  for (int i = 0; i < 8; ++i) {
    littleEndian.push_back(static_cast<char>((profile >> (8 * i)) & 0xFF));
  }
  return referenceFnv(name) * referenceFnv(littleEndian) * 17ull * 31ull * 31ull;
}

TEST(TextureKeyTest, Equality) {
  struct Case {
    const char* name;
    TextureKey a, b;
    bool isEqual;
  };
  // The explicit length 3 in the zero-byte row matters: built from a plain C string, both names
  // would end at the zero, become "a" and compare equal.
  const Case cases[] = {
      {"same name and profile", TextureKey("a.png", 2), TextureKey("a.png", TextureColorProfile::Srgb), true},
      {"name alone is profile 0", TextureKey("a.png"), TextureKey("a.png", TextureColorProfile::Source), true},
      {"other profile", TextureKey("a.png", 1), TextureKey("a.png", 2), false},
      {"other name", TextureKey("a.png", 1), TextureKey("b.png", 1), false},
      {"prefix of the name", TextureKey("a.png", 1), TextureKey("a.pn", 1), false},
      {"embedded zero byte", TextureKey(std::string("a\0b", 3), 1), TextureKey(std::string("a\0c", 3), 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.isEqual);
  }
}

TEST(TextureKeyTest, HashMatchesAnIndependentComputation) {
  const TextureKey keys[] = {TextureKey(""), TextureKey("a.png"), TextureKey("shader://scene/x", 1),
                             TextureKey("/home/u/textures/wood.jpg", 2), TextureKey("big", 0x0102030405060708ull),
                             TextureKey("\xc3\xa9t\xc3\xa9.exr", 3)};
  for (const TextureKey& key : keys) {
    SCOPED_TRACE(key.name);
    EXPECT_EQ(TextureKeyHash{}(key), referenceHash(key.name, key.colorProfile));
  }
  // Usable as a map key: profiles keep entries apart.
  std::unordered_set<TextureKey, TextureKeyHash> set{TextureKey("a", 1), TextureKey("a", 2), TextureKey("a", 1)};
  // The third element repeats the first, so three insertions leave two entries.
  EXPECT_EQ(set.size(), 2u);
}

TEST(TextureKeyTest, FromImageTakesNameAndColourSpace) {
  using quillo::cg::ColorSpace;
  struct Case {
    ColorSpace space;
    TextureColorProfile profile;
  };
  // An image whose colour space is not set is expected to get the same profile as an sRGB one.
  const Case cases[] = {{ColorSpace::Linear, TextureColorProfile::Linear},
                        {ColorSpace::SRGB, TextureColorProfile::Srgb},
                        {ColorSpace::NotSet, TextureColorProfile::Srgb}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.space));
    const auto image = test::makeImage("img", 1, c.space);
    EXPECT_EQ(TextureKey::fromImage(*image), TextureKey("img", c.profile));
  }
}

}  // namespace
}  // namespace pryden
