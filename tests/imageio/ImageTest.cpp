/*
 * Checks how an image keeps its pixel buffer, its declared byte count and its header fields in
 * step. Each test builds its own Image objects, so no state passes between tests and their order
 * does not matter. A buffer can be allocated, adopted or released, but a size can also be declared
 * without pixels, which is why hasData() and dataSize() are checked side by side.
 */
#include "base/cg/Image.h"

#include <cstring>

#include <gtest/gtest.h>

namespace quillo::cg {
namespace {

TEST(ImageTest, StartsEmpty) {
  Image image;
  EXPECT_FALSE(image.hasData());
  EXPECT_EQ(image.dataSize(), 0u);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.imageDataType, ImageDataType::Unknown);
  EXPECT_EQ(image.colorSpace, ColorSpace::NotSet);
  EXPECT_EQ(image.gamma, 0.0f);
}

TEST(ImageTest, AllocateReplacesAndReleaseEmpties) {
  Image image;
  ASSERT_TRUE(image.allocateData(12));
  EXPECT_TRUE(image.hasData());
  EXPECT_EQ(image.dataSize(), 12u);
  std::memset(image.data(), 7, 12);
  ASSERT_TRUE(image.allocateData(4));
  EXPECT_EQ(image.dataSize(), 4u);
  image.releaseData();
  EXPECT_FALSE(image.hasData());
  EXPECT_EQ(image.dataSize(), 0u);
}

TEST(ImageTest, ImpossibleAllocationLeavesNoData) {
  Image image;
  ASSERT_TRUE(image.allocateData(8));
  // Half the 64-bit range, 2^63 - 1 bytes, cannot be allocated. The call answers false, and the
  // earlier 8 bytes are gone as well.
  EXPECT_FALSE(image.allocateData(~std::uint64_t{0} / 2));
  EXPECT_FALSE(image.hasData());
  EXPECT_EQ(image.dataSize(), 0u);
}

TEST(ImageTest, SetDataAdoptsTheBuffer) {
  Image image;
  auto buffer = std::make_unique<std::uint8_t[]>(3);
  auto* raw = buffer.get();
  image.setData(std::move(buffer), 3);
  EXPECT_EQ(image.data(), raw);
  EXPECT_EQ(image.dataSize(), 3u);
  // A null buffer counts as no pixels whatever length comes with it: the 99 is ignored and the
  // size becomes 0.
  image.setData(nullptr, 99);
  EXPECT_FALSE(image.hasData());
  EXPECT_EQ(image.dataSize(), 0u);
}

TEST(ImageTest, CopyHeaderTakesEverythingButThePixels) {
  Image source;
  source.name = "tex/a.png";
  source.width = 4;
  source.height = 3;
  source.depth = 1;
  source.bitsPerPixel = 32;
  source.imageDataType = ImageDataType::Int8;
  source.channelCount = 4;
  source.colorSpace = ColorSpace::SRGB;
  source.gamma = 2.2f;
  source.isRgbInversed = true;
  source.isNativeLayout = true;
  source.isProfileDecoded = true;
  source.modificationHash = 99;
  ASSERT_TRUE(source.allocateData(48));

  Image copy;
  copy.copyHeader(source);
  EXPECT_EQ(copy.name, "tex/a.png");
  EXPECT_EQ(copy.width, 4);
  EXPECT_EQ(copy.height, 3);
  EXPECT_EQ(copy.depth, 1);
  EXPECT_EQ(copy.bitsPerPixel, 32);
  EXPECT_EQ(copy.imageDataType, ImageDataType::Int8);
  EXPECT_EQ(copy.channelCount, 4);
  EXPECT_EQ(copy.colorSpace, ColorSpace::SRGB);
  EXPECT_EQ(copy.gamma, 2.2f);
  EXPECT_TRUE(copy.isRgbInversed);
  EXPECT_TRUE(copy.isNativeLayout);
  EXPECT_TRUE(copy.isProfileDecoded);
  // The hash is left behind (the source has 99), while the size is taken over: 4 * 3 * 32 / 8 = 48
  // bytes are declared although the copy holds none.
  EXPECT_EQ(copy.modificationHash, 0u);
  EXPECT_EQ(copy.dataSize(), 48u);
  EXPECT_FALSE(copy.hasData());

  // Copying a header onto itself must not lose the name.
  copy.copyHeader(copy);
  EXPECT_EQ(copy.name, "tex/a.png");
}

// Pixels and declared size never disagree, so nobody reads past the buffer.
TEST(ImageTest, DeclaredSizeOfAnotherLengthDropsThePixels) {
  Image image;
  ASSERT_TRUE(image.allocateData(16));
  image.setDataSize(16);
  EXPECT_TRUE(image.hasData());
  image.setDataSize(100);
  EXPECT_FALSE(image.hasData());
  EXPECT_EQ(image.dataSize(), 100u);

  // The same rule applies through copyHeader: a header declaring 64 bytes drops the 8 held.
  Image small;
  ASSERT_TRUE(small.allocateData(8));
  Image header;
  header.setDataSize(64);
  small.copyHeader(header);
  EXPECT_FALSE(small.hasData());
  EXPECT_EQ(small.dataSize(), 64u);
}

TEST(ImageTest, ExpectedDataSize) {
  struct Case {
    int width, height, depth, bitsPerPixel;
    std::uint64_t bytes;
  };
  // The size is width * height * depth * bitsPerPixel / 8, as in 2 * 2 * 5 * 24 / 8 = 60. A depth
  // of 0 counts as 1, and a negative width or bit count gives 0. The 65536 case needs 2^48 * 16 =
  // 2^52 bytes, which 32-bit arithmetic could not hold.
  const Case cases[] = {
      {4, 3, 1, 32, 48}, {4, 3, 0, 32, 48}, {2, 2, 5, 24, 60}, {4, 3, 1, -8, 0}, {-4, 3, 1, 32, 0},
      {65536, 65536, 65536, 128, std::uint64_t{1} << 52},
      {2147483647, 2147483647, 2147483647, 128, 0},  // does not fit 64 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth << " " << c.bitsPerPixel);
    Image image;
    image.width = c.width;
    image.height = c.height;
    image.depth = c.depth;
    image.bitsPerPixel = c.bitsPerPixel;
    EXPECT_EQ(image.expectedDataSize(), c.bytes);
  }
}

}  // namespace
}  // namespace quillo::cg
