/*
 * Checks the window icons size by size, sampling the alpha of two corners and the centre.
 */
#include "engine/WindowIcons.h"

#include <gtest/gtest.h>

namespace pryden {
namespace {

// Four bytes per pixel, row by row, alpha last: for size 16 the corner (15, 15) gives (15 * 16 +
// 15) * 4 + 3 = 1023, the final byte of 1024.
std::uint8_t alphaAt(const WindowIcon& icon, int x, int y) {
  return icon.rgba[(static_cast<std::size_t>(y) * icon.size + x) * 4 + 3];
}

TEST(WindowIconsTest, SixSquareRgbaImagesFromSmallToLarge) {
  const auto& icons = windowIcons();
  ASSERT_EQ(icons.size(), static_cast<std::size_t>(windowIconCount));
  const int sizes[] = {16, 32, 48, 64, 128, 256};
  for (int i = 0; i < windowIconCount; ++i) {
    SCOPED_TRACE(sizes[i]);
    const WindowIcon& icon = icons[i];
    EXPECT_EQ(icon.size, sizes[i]);
    ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(sizes[i]) * sizes[i] * 4);
    // A rounded tile: clear corners, an opaque middle.
    EXPECT_EQ(alphaAt(icon, 0, 0), 0);
    EXPECT_EQ(alphaAt(icon, icon.size - 1, icon.size - 1), 0);
    EXPECT_EQ(alphaAt(icon, icon.size / 2, icon.size / 2), 255);
  }
  EXPECT_EQ(&windowIcons(), &icons);  // drawn once
}

}  // namespace
}  // namespace pryden
