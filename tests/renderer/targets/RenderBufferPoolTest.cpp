/*
 * Pins the bit layout of the key under which the pool files its textures; no GL context is needed.
 * Width starts at bit 33, height at bit 17, the internal format less 0x2A10 at bit 1, and bit 0 is
 * the mipmap flag.
 */
#include "renderer/targets/RenderBufferPool.h"

#include <gtest/gtest.h>

#include "renderer/targets/RenderTargetFormats.h"

namespace pryden {
namespace {

using quillo::gl::TextureFormat;

TextureFormat withInternalFormat(GLenum internalFormat, bool mipmaps = false) {
  TextureFormat format = defaultColorFormat();
  format.internalFormat = internalFormat;
  format.generateMipmaps = mipmaps;
  return format;
}

TEST(RenderBufferPoolTest, KeyLayout) {
  struct Case {
    const char* name;
    int width, height;
    TextureFormat format;
    std::uint64_t key;
  };
  // First row traced: 1920 << 33 is 0xF0000000000, 1080 << 17 is 0x8700000, and (0x881A - 0x2A10)
  // << 1 is 0xBC14, together 0xF000870BC14. GL_R3_G3_B2 is 0x2A10 itself, so its format part is 0.
  const Case cases[] = {
      {"1080p half float", 1920, 1080, defaultColorFormat(), 0xF000870BC14ull},
      {"mipmap flag in bit 0", 1920, 1080, withInternalFormat(GL_RGBA16F, true), 0xF000870BC15ull},
      {"depth 32F", 640, 480, defaultDepthFormat(),
       (640ull << 33) | (480ull << 17) | ((0x8CACull - 0x2A10ull) << 1)},
      {"RGBA8", 16, 8, withInternalFormat(GL_RGBA8), (16ull << 33) | (8ull << 17) | ((0x8058ull - 0x2A10ull) << 1)},
      {"smallest format", 1, 1, withInternalFormat(GL_R3_G3_B2), (1ull << 33) | (1ull << 17)},
      {"width wraps at 65536", 65536 + 16, 8, withInternalFormat(GL_RGBA8),
       (16ull << 33) | (8ull << 17) | ((0x8058ull - 0x2A10ull) << 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RenderBufferPool::makeKey(c.width, c.height, c.format), c.key);
  }
}

TEST(RenderBufferPoolTest, KeyIgnoresTargetPixelLayoutAndDataType) {
  // Formats that differ only in these fields must share a key, or the pool could not reuse their
  // textures.
  TextureFormat other = defaultColorFormat();
  other.target = GL_TEXTURE_RECTANGLE;
  other.pixelFormat = GL_BGRA;
  other.dataType = GL_HALF_FLOAT;
  other.setUnpackAlignment = true;
  other.swizzleChannels = true;
  EXPECT_EQ(RenderBufferPool::makeKey(64, 32, other), RenderBufferPool::makeKey(64, 32, defaultColorFormat()));
}

TEST(RenderBufferPoolTest, SizesBelow65536GiveDistinctKeys) {
  EXPECT_NE(RenderBufferPool::makeKey(32, 64, defaultColorFormat()),
            RenderBufferPool::makeKey(64, 32, defaultColorFormat()));
  EXPECT_NE(RenderBufferPool::makeKey(65535, 1, defaultColorFormat()),
            RenderBufferPool::makeKey(65534, 1, defaultColorFormat()));
  // Only the low 16 bits of a size enter the key, so 65539 becomes 3 and both keys are equal. Keys
  // are distinct only for sizes below 65536.
  EXPECT_EQ(RenderBufferPool::makeKey(8, 65536 + 3, defaultColorFormat()),
            RenderBufferPool::makeKey(8, 3, defaultColorFormat()));
}

}  // namespace
}  // namespace pryden
