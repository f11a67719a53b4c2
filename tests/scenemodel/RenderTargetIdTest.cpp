/*
 * Checks the pair of target type and id as a hash key, as an element of an unordered set, and as
 * text written to a stream. Both fields take part in hashing and equality, while the text depends
 * on the type bits alone.
 */
#include "scenemodel/RenderTargetId.h"

#include <sstream>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

namespace pryden::shared {
namespace {

TEST(RenderTargetIdTest, HashMixesTypeAndShiftedId) {
  // FNV-1a of the bytes 01 00 00 00 and 00 00 00 00, computed independently.
  const std::uint64_t type1 = 0xad2aca7747985764ull;
  const std::uint64_t zero = 0x4d25767f9dce13f5ull;
  // The id's hash is shifted by 7 before the XOR. Without the shift, a pair with equal type and id
  // would always cancel to 0.
  EXPECT_EQ(RenderTargetIdHash{}({1, 0}), type1 ^ (zero << 7));
  EXPECT_NE(RenderTargetIdHash{}({128, 7}), RenderTargetIdHash{}({128, 9}));
}

TEST(RenderTargetIdTest, EqualOnlyWhenBothFieldsAre) {
  // Five entries leave four, because {128, 7} appears twice; {7, 128} shows that swapped fields
  // are a different key.
  std::unordered_set<RenderTargetId, RenderTargetIdHash> targets{{1, 0}, {128, 7}, {128, 7}, {128, 9}, {7, 128}};
  EXPECT_EQ(targets.size(), 4u);
  EXPECT_TRUE(targets.contains({128, 9}));
  EXPECT_FALSE(targets.contains({128, 0}));
}

TEST(RenderTargetIdTest, TextNamesEverySetBitFromTheLowest) {
  const struct {
    std::int32_t type;
    std::int32_t id;
    const char* text;
  } cases[] = {
      {0, 0, "MultiPassTarget: None"},
      {0, 42, "MultiPassTarget: None"},
      {1, 0, "MultiPassTarget: RGBA - Beauty"},
      {128, 7, "MultiPassTarget: Object Id"},
      {65536, 0, "MultiPassTarget: Instance Color"},
      {1 | 4 | 256, 0, "MultiPassTarget: RGBA - Beauty | Specular Lighting | Depth"},
      {32768 | 16384 | 2, 0, "MultiPassTarget: Diffuse Lighting | Diffuse Ibl | Material Emissive"},
      {1 << 17, 0, "MultiPassTarget: 131072"},
      {(1 << 20) | 8, 0, "MultiPassTarget: Shadow | 1048576"},
      {std::int32_t(0x80000001u), 0, "MultiPassTarget: RGBA - Beauty | 2147483648"},
      {0x1ffff, 0,
       "MultiPassTarget: RGBA - Beauty | Diffuse Lighting | Specular Lighting | Shadow | Reflection | Refraction | "
       "Ambient Occlusion | Object Id | Depth | Material Id | Material Diffuse | Material Specular | "
       "Material Normals | Material Uvs | Diffuse Ibl | Material Emissive | Instance Color"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::ostringstream out;
    // The dot shows that nothing follows the text. Unnamed bits print as unsigned decimals, so
    // 0x80000001 ends in 2147483648 and not in a negative number.
    out << RenderTargetId{c.type, c.id} << '.';
    EXPECT_EQ(out.str(), std::string(c.text) + '.');
  }
}

}  // namespace
}  // namespace pryden::shared
