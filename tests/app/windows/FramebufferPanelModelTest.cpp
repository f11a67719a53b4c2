/*
 * Checks the number scaling and text layout of the framebuffer panel with made-up figures, so no
 * GL context is needed. Byte counts pass through ScaledMemory to get a unit,
 * FramebufferUsageSummary prints them per group with a total, and BufferLine values become the
 * lines of two sections.
 */
#include "app/windows/FramebufferPanelModel.h"

#include <gtest/gtest.h>

namespace pryden {
namespace {

TEST(FramebufferPanelModelTest, SummaryBeforeTheFirstUpdateReadsZero) {
  EXPECT_EQ(FramebufferUsageSummary{}.text(),
            "FBO VRAM-Usage:\n"
            "Unmanaged:  0.00 Byte (0 Buffers)\n"
            "Managed:  0.00 Byte (0 Buffers)\n"
            "Shadows:  0.00 Byte (0 Buffers)\n"
            "Total:  0.00 Byte (0 Buffers)");
}

TEST(FramebufferPanelModelTest, ByteFiguresScaleWhileTheyExceed1024) {
  struct Case {
    std::uint64_t bytes;
    double value;
    const char* unit;
  };
  // A figure moves to the next unit only while it is above 1024, so exactly 1024 stays in bytes
  // and 1025 becomes kByte. GByte is the last unit, so 5 << 40 bytes read 5120 GByte.
  const Case cases[] = {{0, 0.0, "Byte"},
                        {1024, 1024.0, "Byte"},
                        {1025, 1025.0 / 1024.0, "kByte"},
                        {4ull << 20, 4.0, "MByte"},
                        {3ull << 30, 3.0, "GByte"},
                        {5ull << 40, 5120.0, "GByte"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const ScaledMemory m = ScaledMemory::of(c.bytes, 1);
    EXPECT_DOUBLE_EQ(m.value, c.value);
    EXPECT_STREQ(m.unitName(), c.unit);
  }
}

TEST(FramebufferPanelModelTest, SummaryLinesAndTotal) {
  // The arguments are pairs of bytes and buffer count for unmanaged, managed and shadows. The
  // extra 1024 bytes vanish in the rounded total of 4.00 MByte, but their two buffers still count
  // towards the three.
  const auto summary = FramebufferUsageSummary::of(4ull << 20, 1, 1024, 2, 0, 0);
  EXPECT_EQ(summary.text(),
            "FBO VRAM-Usage:\n"
            "Unmanaged:  4.00 MByte (1 Buffer)\n"
            "Managed:  1024.00 Byte (2 Buffers)\n"
            "Shadows:  0.00 Byte (0 Buffers)\n"
            "Total:  4.00 MByte (3 Buffers)");
}

TEST(FramebufferPanelModelTest, BufferLinesAndSections) {
  // A depth of 1 is left out of the size, while 64 is written as a third dimension. An empty state
  // and a false mip flag add nothing, not even a space.
  BufferLine pooled{42, "GL_RGBA16F", 512, 256, 1, "---", 0, "stashed", true};
  BufferLine volume{7, "GL_R16F", 64, 64, 64, "Froxels", 2, "", false};
  EXPECT_EQ(writeBufferLine(pooled), "42 GL_RGBA16F 512x256 ---[0] stashed [Mips]\n");
  EXPECT_EQ(writeBufferLine(volume), "7 GL_R16F 64x64x64 Froxels[2]\n");
  EXPECT_EQ(bufferSectionText({pooled}, {}),
            "Texture-Buffers: (1)\n42 GL_RGBA16F 512x256 ---[0] stashed [Mips]\nDepth-Buffers: (0)\n");
  EXPECT_EQ(bufferSectionText({}, {}), "Texture-Buffers: (0)\nDepth-Buffers: (0)\n");
}

}  // namespace
}  // namespace pryden
