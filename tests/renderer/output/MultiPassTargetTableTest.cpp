/*
 * Pins the multi-pass table, which ties each pass to one bit of a target mask. The first test
 * walks the table in order and then looks up passes by bit, the second turns masks into readable
 * text, and the third turns a selected index into a mask. No test changes any state, so they can
 * run in any order.
 */
#include "renderer/output/MultiPassTargetTable.h"

#include <gtest/gtest.h>

#include "scenemodel/RenderTargetId.h"

namespace pryden {
namespace {

TEST(MultiPassTargetTable, SeventeenRowsWithTheirFlagsAndChannels) {
  struct Row {
    std::uint32_t bit;
    const char* name;
    MultiPassInput prepare;
    bool aa;
    int channels;
  };
  using I = MultiPassInput;
  const Row expected[] = {
      {1, "RGBA - Beauty", I::None, true, 4},          {2, "Diffuse Lighting", I::LightAndShadow, true, 3},
      {4, "Specular Lighting", I::LightAndShadow, true, 3}, {8, "Shadow", I::LightAndShadow, true, 3},
      {16, "Reflection", I::IndirectLight, true, 3},   {32, "Refraction", I::SkyboxComposite, true, 3},
      {64, "Ambient Occlusion", I::AmbientOcclusion, true, 3}, {128, "Object Id", I::None, true, 1},
      {256, "Depth", I::GBufferDepth, false, 1},       {512, "Material Id", I::None, true, 3},
      {1024, "Material Diffuse", I::GBufferColors, true, 3}, {2048, "Material Specular", I::GBufferColors, true, 3},
      {4096, "Material Normals", I::GBufferColors, false, 3}, {8192, "Material Uvs", I::GBufferColors, false, 3},
      {16384, "Diffuse Ibl", I::IndirectLight, true, 3}, {32768, "Material Emissive", I::GBufferColors, true, 3},
      {65536, "Instance Color", I::None, true, 3},
  };
  const auto& table = multiPassTargetTable();
  ASSERT_EQ(table.size(), std::size(expected));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(table[i].bit, expected[i].bit);
    // Position and bit are tied: row 16 must carry 1 << 16 = 65536. Inserting or reordering rows
    // breaks this.
    EXPECT_EQ(table[i].bit, 1u << i);
    EXPECT_STREQ(table[i].printedName, expected[i].name);
    EXPECT_EQ(table[i].prepare, expected[i].prepare);
    EXPECT_EQ(table[i].applyAntiAliasing, expected[i].aa);
    EXPECT_EQ(table[i].channelCount, expected[i].channels);
  }
  EXPECT_EQ(multiPassChannelCount(256), 1);
  EXPECT_EQ(multiPassChannelCount(1), 4);
  // 3 is 1 | 2, two passes at once, so no single channel count applies and the optional stays
  // empty.
  EXPECT_FALSE(multiPassChannelCount(3).has_value());
  EXPECT_EQ(findMultiPassTarget(131072), nullptr);
}

TEST(MultiPassTargetTable, TextForms) {
  struct Case {
    std::int32_t type;
    const char* text;
  };
  // Bits with a row print their name, joined by a bar; a bit without one prints as 32 binary
  // digits. 0x80000001 therefore gives the name of bit 0 followed by bit 31 in binary, although
  // the signed type is negative.
  const Case cases[] = {
      {0, "MultiPassTarget: None"},
      {1, "MultiPassTarget: RGBA - Beauty"},
      {2 | 8, "MultiPassTarget: Diffuse Lighting | Shadow"},
      {131072, "MultiPassTarget: 00000000000000100000000000000000"},
      {static_cast<std::int32_t>(0x80000001u), "MultiPassTarget: RGBA - Beauty | 10000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(multiPassTargetText(shared::RenderTargetId{c.type, 7}), c.text);
  }
}

TEST(MultiPassTargetTable, SelectedPassIndexGivesOneBitOrTheBeauty) {
  struct Case {
    std::int32_t index;
    std::uint32_t mask;
  };
  // Index 6 gives 1 << 6 = 64 and 16 is the last row. 17, 1000 and -1 lie outside the table and
  // fall back to mask 1.
  for (const Case c : {Case{0, 1}, Case{6, 64}, Case{16, 65536}, Case{17, 1}, Case{1000, 1}, Case{-1, 1}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(selectedPassMask(c.index), c.mask);
  }
}

}  // namespace
}  // namespace pryden
