/*
 * Checks the mapping from image properties to OpenGL enums with tables of expected results,
 * without needing a GL context. Image metrics go into createTextureFormat, which yields target,
 * pixel format, internal format and data type together; further tests call the single parsing
 * steps and the name and size lookups directly. Log output is part of the contract: supported
 * input has to stay silent, while unknown formats give a fallback or zero together with a warning.
 */
#include "gl/FormatHelper.h"

#include <gtest/gtest.h>

#include "base/cg/Image.h"

#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

using quillo::logging::Level;

// Builds 4 x 4 metrics from a depth per channel, while the metrics store the depth per pixel:
// image(3, 16) stores 48, and the code under test has to divide by the channel count to get 16
// back. The depth field is left at its default.
ImageMetrics image(int channels, int bitsPerChannel, int dataType = 0, bool srgb = false, bool bgr = false) {
  ImageMetrics metrics;
  metrics.width = 4;
  metrics.height = 4;
  metrics.channelCount = channels;
  metrics.bitsPerPixel = channels * bitsPerChannel;
  metrics.imageDataType = dataType;
  metrics.isSrgb = srgb;
  metrics.isRgbInversed = bgr;
  metrics.name = "albedo.png";
  return metrics;
}

// Sets just the internal format, the one field that the name and size lookups are tested on.
TextureFormat withInternal(GLenum internalFormat) {
  TextureFormat format;
  format.internalFormat = internalFormat;
  return format;
}

TEST(FormatHelperTest, TargetNames) {
  // Two groups of rows are special: the multisample array target shares the name of the plain
  // multisample target, and a single cube face or 0 gets the "unknown" text because neither is a
  // texture target that the function names.
  const struct {
    GLenum target;
    const char* name;
  } cases[] = {
      {GL_TEXTURE_1D, "GL_TEXTURE_1D"},
      {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
      {GL_TEXTURE_3D, "GL_TEXTURE_3D"},
      {GL_TEXTURE_RECTANGLE, "GL_TEXTURE_RECTANGLE"},
      {GL_TEXTURE_CUBE_MAP, "GL_TEXTURE_CUBE_MAP"},
      {GL_TEXTURE_1D_ARRAY, "GL_TEXTURE_1D_ARRAY"},
      {GL_TEXTURE_2D_ARRAY, "GL_TEXTURE_2D_ARRAY"},
      {GL_TEXTURE_BUFFER, "GL_TEXTURE_BUFFER"},
      {GL_TEXTURE_CUBE_MAP_ARRAY, "GL_TEXTURE_CUBE_MAP_ARRAY"},
      {GL_TEXTURE_2D_MULTISAMPLE, "GL_TEXTURE_2D_MULTISAMPLE"},
      {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, "GL_TEXTURE_2D_MULTISAMPLE"},
      {GL_TEXTURE_CUBE_MAP_POSITIVE_X, "unknown GL texture target"},
      {0, "unknown GL texture target"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatHelper::getTargetName(c.target), c.name);
  }
}

TEST(FormatHelperTest, InternalFormatNamesAndSizes) {
  // Sizes are whole bytes with the remainder dropped: RGB5 has 15 bits and gives 1, RGB10 has 30
  // bits and gives 3, RGB12 has 36 bits and gives 4. Names and sizes come from separate lookups,
  // so a format can be known to one and not to the other.
  const struct {
    GLenum format;
    const char* name;
    int bytes;  // -1: unknown, logs
  } cases[] = {
      {GL_RGBA8, "RGBA8", 4},
      {GL_RGB4, "RGB4", 1},
      {GL_RGB5, "RGB5", 1},
      {GL_RGBA2, "RGBA2", 1},
      {GL_RGB10, "RGB10", 3},
      {GL_RGB12, "RGB12", 4},
      {GL_RGBA12, "RGBA12", 6},
      {GL_RGBA16, "RGBA16", 8},
      {GL_DEPTH32F_STENCIL8, "DEPTH32F_STENCIL8", 5},
      {GL_DEPTH24_STENCIL8, "DEPTH24_STENCIL8", 4},
      {GL_RGBA32F, "RGBA32F", 16},
      {GL_RGB32F, "RGB32F", 12},
      {GL_RGB16F, "RGB16F", 6},
      {GL_R11F_G11F_B10F, "R11F_G11F_B10F", 4},
      {GL_SRGB8_ALPHA8, "SRGB8_ALPHA8", 4},
      {GL_RGB10_A2UI, "RGB10_A2UI", 4},
      {GL_RGB16_SNORM, "RGB16_SNORM", 6},
      // Sized formats the name table leaves out.
      {GL_R8, "???", 1},
      {GL_RG16F, "???", 4},
      {GL_RG32F, "???", 8},
      {GL_R8_SNORM, "???", 1},
      {GL_R32I, "???", 4},
      // Compressed and unsized formats have a name but no size.
      {GL_COMPRESSED_RGBA, "COMPRESSED_RGBA", -1},
      {GL_COMPRESSED_RGBA_BPTC_UNORM, "COMPRESSED_RGBA_BPTC_UNORM", -1},
      // Neither.
      {GL_RGB16, "???", -1},
      {GL_RGB565, "???", -1},
      {GL_RGBA16_SNORM, "???", -1},
      {GL_SRGB, "???", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each row keeps the warning of one format from satisfying the check of
    // the next.
    kalvo::test::LogCapture capture;
    EXPECT_EQ(FormatHelper::getInternalFormatName(withInternal(c.format)), c.name);
    // The -1 in the table is a marker for the test; the function itself reports an unknown size as
    // 0, which callers must not use as a divisor or a buffer size.
    EXPECT_EQ(FormatHelper::getBytesPerPixel(withInternal(c.format)), c.bytes < 0 ? 0 : c.bytes);
    // Comparing the two booleans checks both directions: an unknown size must warn, and a known
    // size must not.
    EXPECT_EQ(capture.contains(Level::Warning, "Unrecognized GL texture format bytes-per-pixel"), c.bytes < 0);
  }
}

TEST(FormatHelperTest, ImageToTextureFormat) {
  const struct {
    const char* label;
    // Two choices are made from the metrics. Channel count and byte order pick the pixel format,
    // while channel count, depth per channel and data type pick the storage. A BGR image therefore
    // uploads as GL_BGR but is still stored as GL_RGB8.
    ImageMetrics image;
    // The caller's permission, separate from the image's own sRGB flag. sRGB storage needs both,
    // and also 8 bits per channel and three or four channels: grey, grey-alpha, 16 bit and float
    // images keep their linear format even when flagged.
    bool allowSrgb;
    GLenum pixelFormat;
    GLenum internalFormat;
    // Follows the depth per channel: 8 gives bytes, 16 shorts and 32 unsigned ints, unless the
    // image is marked as half or float. The 4 bit row has no type of its own and is treated as
    // bytes.
    GLenum dataType;
  } cases[] = {
      {"grey 8", image(1, 8), true, GL_RED, GL_R8, GL_UNSIGNED_BYTE},
      {"grey-alpha 8", image(2, 8), true, GL_RG, GL_RG8, GL_UNSIGNED_BYTE},
      {"rgb 8", image(3, 8), true, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE},
      {"bgr 8", image(3, 8, 0, false, true), true, GL_BGR, GL_RGB8, GL_UNSIGNED_BYTE},
      {"bgra 8", image(4, 8, 0, false, true), true, GL_BGRA, GL_RGBA8, GL_UNSIGNED_BYTE},
      {"srgb rgb allowed", image(3, 8, 0, true), true, GL_RGB, GL_SRGB, GL_UNSIGNED_BYTE},
      {"srgb rgb refused", image(3, 8, 0, true), false, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE},
      {"srgb rgba allowed", image(4, 8, 0, true), true, GL_RGBA, GL_SRGB_ALPHA, GL_UNSIGNED_BYTE},
      {"srgb rgba refused", image(4, 8, 0, true), false, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE},
      {"srgb grey", image(1, 8, 0, true), true, GL_RED, GL_R8, GL_UNSIGNED_BYTE},
      {"srgb grey-alpha", image(2, 8, 0, true), true, GL_RG, GL_RG8, GL_UNSIGNED_BYTE},
      {"srgb 16 bit", image(3, 16, 0, true), true, GL_RGB, GL_RGB16, GL_UNSIGNED_SHORT},
      {"rgba 16", image(4, 16), true, GL_RGBA, GL_RGBA16, GL_UNSIGNED_SHORT},
      {"grey 16", image(1, 16), true, GL_RED, GL_R16, GL_UNSIGNED_SHORT},
      // Integer storage takes its pixels only in the integer layouts.
      {"grey 32 uint", image(1, 32), true, GL_RED_INTEGER, GL_R32UI, GL_UNSIGNED_INT},
      {"rg 32 uint", image(2, 32), true, GL_RG_INTEGER, GL_RG32UI, GL_UNSIGNED_INT},
      {"rgb 32 uint", image(3, 32), true, GL_RGB_INTEGER, GL_RGB32UI, GL_UNSIGNED_INT},
      {"rgba 32 uint", image(4, 32), true, GL_RGBA_INTEGER, GL_RGBA32UI, GL_UNSIGNED_INT},
      {"bgr 32 uint", image(3, 32, 0, false, true), true, GL_BGR_INTEGER, GL_RGB32UI, GL_UNSIGNED_INT},
      {"bgra 32 uint", image(4, 32, 0, false, true), true, GL_BGRA_INTEGER, GL_RGBA32UI, GL_UNSIGNED_INT},
      {"odd 4 bit", image(3, 4), true, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE},
      {"half grey", image(1, 16, ImageMetrics::HalfType), true, GL_RED, GL_R16F, GL_HALF_FLOAT},
      {"half rg", image(2, 16, ImageMetrics::HalfType), true, GL_RG, GL_RG16F, GL_HALF_FLOAT},
      {"float rgb", image(3, 32, ImageMetrics::FloatType), true, GL_RGB, GL_RGB32F, GL_FLOAT},
      {"float rgba", image(4, 32, ImageMetrics::FloatType), true, GL_RGBA, GL_RGBA32F, GL_FLOAT},
      {"float srgb ignores flag", image(4, 32, ImageMetrics::FloatType, true), true, GL_RGBA, GL_RGBA32F, GL_FLOAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    kalvo::test::LogCapture capture;
    const TextureFormat format = FormatHelper::createTextureFormat(c.image, c.allowSrgb);
    // No row sets a depth, so each one describes a flat image.
    EXPECT_EQ(format.target, static_cast<GLenum>(GL_TEXTURE_2D));
    EXPECT_TRUE(format.generateMipmaps);
    EXPECT_EQ(format.pixelFormat, c.pixelFormat);
    EXPECT_EQ(format.internalFormat, c.internalFormat);
    EXPECT_EQ(format.dataType, c.dataType);
    // Both options have to stay off, since nothing in the metrics asks for a special alignment or
    // for swizzling.
    EXPECT_FALSE(format.setUnpackAlignment);
    EXPECT_FALSE(format.swizzleChannels);
    // A warning here would mean that a supported combination went through a fallback, even if the
    // resulting enums happened to be right.
    EXPECT_TRUE(capture.messages().empty()) << capture.text();
  }
}

// OpenGL rejects an upload that pairs integer storage with a normalised pixel layout, so GL_RED
// for GL_R32UI has to become GL_RED_INTEGER. The channel order is kept, as in GL_BGR to
// GL_BGR_INTEGER.
TEST(FormatHelperTest, UploadPixelFormatFollowsIntegerStorage) {
  const struct {
    const char* label;
    // This format alone decides whether the layout changes. Rows whose layout is an integer one
    // already show that applying the conversion twice does no harm.
    GLenum internalFormat;
    GLenum pixelFormat;
    GLenum expected;
  } cases[] = {
      {"r32ui red", GL_R32UI, GL_RED, GL_RED_INTEGER},
      {"r8i red", GL_R8I, GL_RED, GL_RED_INTEGER},
      {"r16ui red", GL_R16UI, GL_RED, GL_RED_INTEGER},
      {"rg32ui rg", GL_RG32UI, GL_RG, GL_RG_INTEGER},
      {"rg16i rg", GL_RG16I, GL_RG, GL_RG_INTEGER},
      {"rgb32ui rgb", GL_RGB32UI, GL_RGB, GL_RGB_INTEGER},
      {"rgb32ui bgr", GL_RGB32UI, GL_BGR, GL_BGR_INTEGER},
      {"rgb8i rgb", GL_RGB8I, GL_RGB, GL_RGB_INTEGER},
      {"rgba32ui rgba", GL_RGBA32UI, GL_RGBA, GL_RGBA_INTEGER},
      {"rgba16ui bgra", GL_RGBA16UI, GL_BGRA, GL_BGRA_INTEGER},
      {"rgba32i rgba", GL_RGBA32I, GL_RGBA, GL_RGBA_INTEGER},
      {"rgb10_a2ui rgba", GL_RGB10_A2UI, GL_RGBA, GL_RGBA_INTEGER},
      {"already integer stays", GL_R32UI, GL_RED_INTEGER, GL_RED_INTEGER},
      {"bgra integer stays", GL_RGBA8UI, GL_BGRA_INTEGER, GL_BGRA_INTEGER},
      // Normalised, float, sRGB and depth storage keep the layout they were given.
      {"r8 red", GL_R8, GL_RED, GL_RED},
      {"r16 red", GL_R16, GL_RED, GL_RED},
      {"rgb16 rgb", GL_RGB16, GL_RGB, GL_RGB},
      {"rgba8 bgra", GL_RGBA8, GL_BGRA, GL_BGRA},
      {"rgba32f rgba", GL_RGBA32F, GL_RGBA, GL_RGBA},
      {"rgb10_a2 rgba", GL_RGB10_A2, GL_RGBA, GL_RGBA},
      {"srgb rgb", GL_SRGB, GL_RGB, GL_RGB},
      {"unsized rgb bgr", GL_RGB, GL_BGR, GL_BGR},
      {"depth", GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT},
      {"no format", 0, GL_RGB, GL_RGB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FormatHelper::getUploadPixelFormat(c.internalFormat, c.pixelFormat), c.expected);
  }
}

// 256 bits over 4 channels give 64 per channel, for which no storage format is chosen. The data
// type is still filled in as GL_DOUBLE, so a caller has to test internalFormat for 0 to see the
// failure.
TEST(FormatHelperTest, DoubleImageHasNoTextureFormat) {
  kalvo::test::LogCapture capture;
  const TextureFormat format = FormatHelper::createTextureFormat(image(4, 64, ImageMetrics::DoubleType), true);
  EXPECT_EQ(format.internalFormat, 0u);
  EXPECT_EQ(format.dataType, static_cast<GLenum>(GL_DOUBLE));
  EXPECT_TRUE(capture.contains(Level::Warning, "Unsupported bits per Channel for float image."));
  EXPECT_TRUE(capture.contains(Level::Warning, "unknown texture format 64 bits per channel, 4 channels for: albedo.png"));
}

// A float of 8 bits matches neither the half nor the full float size, and the result is 0, not a
// guess at the nearest type.
TEST(FormatHelperTest, FloatOfOddDepthHasNoPixelType) {
  EXPECT_EQ(FormatHelper::parsePixelType(image(1, 8, ImageMetrics::FloatType)), 0u);
}

// 40 bits over 5 channels still give 8 per channel, so the channel count is what fails. The two
// lookups fall back separately, which is why a three-channel pixel layout ends up beside
// four-channel storage.
TEST(FormatHelperTest, FiveChannelsFallBackToRgbWithWarning) {
  kalvo::test::LogCapture capture;
  const TextureFormat format = FormatHelper::createTextureFormat(image(5, 8), true);
  EXPECT_EQ(format.pixelFormat, static_cast<GLenum>(GL_RGB));
  EXPECT_EQ(format.internalFormat, static_cast<GLenum>(GL_RGBA8));
  EXPECT_TRUE(capture.contains(Level::Warning, "unknown image format 8 bits per channel, 5 channels for albedo.png"));
}

TEST(FormatHelperTest, DepthChoosesThreeDimensionalTarget) {
  const struct {
    int depth;
    GLenum target;
    // Depths 0 and 1 both count as a flat image with mipmaps; from 2 on, the texture is
    // three-dimensional and mipmap generation is switched off.
    bool mipmaps;
  } cases[] = {{0, GL_TEXTURE_2D, true}, {1, GL_TEXTURE_2D, true}, {2, GL_TEXTURE_3D, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    ImageMetrics metrics = image(4, 8);
    metrics.depth = c.depth;
    const TextureFormat format = FormatHelper::createTextureFormat(metrics, true);
    EXPECT_EQ(format.target, c.target);
    EXPECT_EQ(format.generateMipmaps, c.mipmaps);
  }
}

TEST(FormatHelperTest, ImageWithoutChannelsDoesNotCrash) {
  // Keeps log output out of the test run; the messages themselves are not checked.
  kalvo::test::LogCapture capture;
  ImageMetrics metrics = image(1, 8);
  // Overwritten afterwards because image(0, 8) would also set bitsPerPixel to 0. This way 8 bits
  // remain and the depth per channel has to be worked out without dividing by zero.
  metrics.channelCount = 0;
  EXPECT_EQ(FormatHelper::parseImageFormat(metrics), static_cast<GLenum>(GL_RGB));
  EXPECT_EQ(FormatHelper::parseTextureFormat(metrics, true), static_cast<GLenum>(GL_R8));
}

}  // namespace
}  // namespace quillo::gl

namespace quillo::gl {
namespace {

// Runs the same mapping from a cg::Image, whose data type and colour space are enums where the
// metrics have an int and a flag.
TEST(FormatHelperTest, ReadsLoadedImages) {
  cg::Image image;
  image.name = "sky.png";
  image.width = 8;
  image.height = 4;
  image.depth = 1;
  // 32 bits over 4 channels give 8 per channel. With the sRGB colour space and reversed channel
  // order this must lead to GL_SRGB_ALPHA storage and a GL_BGRA upload.
  image.bitsPerPixel = 32;
  image.channelCount = 4;
  image.imageDataType = cg::ImageDataType::Int8;
  image.colorSpace = cg::ColorSpace::SRGB;
  image.isRgbInversed = true;
  const TextureFormat format = FormatHelper::createTextureFormat(image, true);
  EXPECT_EQ(format.pixelFormat, static_cast<GLenum>(GL_BGRA));
  EXPECT_EQ(format.internalFormat, static_cast<GLenum>(GL_SRGB_ALPHA));
  // The same image is changed in place and still says sRGB, which half float storage ignores. Now
  // 64 bits over 4 channels give 16, hence GL_RGBA16F, and a depth of 3 moves the target to
  // GL_TEXTURE_3D.
  image.imageDataType = cg::ImageDataType::Half;
  image.bitsPerPixel = 64;
  image.depth = 3;
  const TextureFormat half = FormatHelper::createTextureFormat(image, true);
  EXPECT_EQ(half.internalFormat, static_cast<GLenum>(GL_RGBA16F));
  EXPECT_EQ(half.dataType, static_cast<GLenum>(GL_HALF_FLOAT));
  EXPECT_EQ(half.target, static_cast<GLenum>(GL_TEXTURE_3D));
  EXPECT_EQ(FormatHelper::getImageMetrics(image).name, "sky.png");
}

}  // namespace
}  // namespace quillo::gl
