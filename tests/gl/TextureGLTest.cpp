/*
 * Creates textures in the GL context supplied by the fixture and checks them from outside the
 * class. Storage is verified with GL queries, contents by sampling through a probe or reading
 * texels back, and failures by the warnings a LogCapture collects. The class keeps a shared count
 * of live texture objects, so tests compare it before and after an operation and do not expect
 * absolute values. The later tests feed whole images through the constructors, where row packing,
 * channel order and buffer length matter.
 */
#include "gl/Texture.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/cg/Image.h"
#include "detail/TexelProbe.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

using TextureGLTest = kalvo::test::GlTestContext;
using quillo::logging::Level;

// Starts from a default TextureFormat, so fields not passed here, such as swizzleChannels and
// setUnpackAlignment, keep their defaults until a test changes them.
TextureFormat format(GLenum target, GLenum internalFormat, GLenum pixelFormat, GLenum dataType, bool mipmaps) {
  TextureFormat f;
  f.target = target;
  f.internalFormat = internalFormat;
  f.pixelFormat = pixelFormat;
  f.dataType = dataType;
  f.generateMipmaps = mipmaps;
  return f;
}

// Queries by texture name and not by target, so nothing has to be bound and no binding changes. A
// failed query writes nothing and leaves the 0.
GLint textureParameter(GLuint texture, GLenum name) {
  GLint value = 0;
  glGetTextureParameteriv(texture, name, &value);
  return value;
}

// Reads level 0 only, the full-size image.
GLint levelParameter(GLuint texture, GLenum name) {
  GLint value = 0;
  glGetTextureLevelParameteriv(texture, 0, name, &value);
  return value;
}

TEST_F(TextureGLTest, CreatesEveryKind) {
  // The format names GL_TEXTURE_2D, yet the 3D, cube and array rows below expect their own
  // targets: those create functions set the target themselves. Only create2d lets the format
  // choose, which the rectangle row uses.
  const TextureFormat rgba = format(GL_TEXTURE_2D, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true);
  TextureFormat rgbaNoMips = rgba;
  rgbaNoMips.generateMipmaps = false;
  TextureFormat rectangle = rgba;
  rectangle.target = GL_TEXTURE_RECTANGLE;
  // With mipmaps the level count is floor(log2(longest side)) + 1: 16 x 8 halves through 16, 8, 4,
  // 2, 1 and gives 5. The default format yields 3 levels for 4 x 4, so it has mipmaps on. 3D and
  // array textures get one level even when asked for more.
  const struct {
    const char* label;
    std::unique_ptr<Texture> texture;
    GLenum target;
    int width, height, depth, levels;
  } cases[] = {
      {"2d with mipmaps", Texture::create2d(16, 8, rgba), GL_TEXTURE_2D, 16, 8, 1, 5},
      {"2d without mipmaps", Texture::create2d(16, 8, rgbaNoMips), GL_TEXTURE_2D, 16, 8, 1, 1},
      {"default format", Texture::create2d(4, 4, TextureFormat{}), GL_TEXTURE_2D, 4, 4, 1, 3},
      {"3d ignores mipmaps", Texture::create3d(glm::ivec3(4, 4, 3), rgba), GL_TEXTURE_3D, 4, 4, 3, 1},
      {"cube", Texture::createCube(8, 8, rgba), GL_TEXTURE_CUBE_MAP, 8, 8, 1, 4},
      {"cube without mipmaps", Texture::createCube(8, 8, rgbaNoMips), GL_TEXTURE_CUBE_MAP, 8, 8, 1, 1},
      {"2d array", Texture::create2dArray(4, 4, 5, rgba), GL_TEXTURE_2D_ARRAY, 4, 4, 5, 1},
      // Rectangles have one level whatever the format asks for.
      {"rectangle with mipmaps asked for", Texture::create2d(6, 4, rectangle), GL_TEXTURE_RECTANGLE, 6, 4, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(c.texture, nullptr);
    const GLuint id = c.texture->getTextureId();
    EXPECT_TRUE(glIsTexture(id));
    EXPECT_EQ(c.texture->getFormat().target, c.target);
    EXPECT_EQ(static_cast<GLenum>(textureParameter(id, GL_TEXTURE_TARGET)), c.target);
    // This value is 0 for a texture without immutable storage, so the check covers the kind of
    // allocation as well as the level count.
    EXPECT_EQ(textureParameter(id, GL_TEXTURE_IMMUTABLE_LEVELS), c.levels);
    EXPECT_EQ(levelParameter(id, GL_TEXTURE_WIDTH), c.width);
    EXPECT_EQ(levelParameter(id, GL_TEXTURE_HEIGHT), c.height);
    // The GL's depth is not compared for cube maps; the object's own depth of 1 is still checked
    // below.
    if (c.target != GL_TEXTURE_CUBE_MAP) {
      EXPECT_EQ(levelParameter(id, GL_TEXTURE_DEPTH), c.depth);
    }
    EXPECT_EQ(c.texture->getDepth(), static_cast<std::uint32_t>(c.depth));
    EXPECT_TRUE(Texture::isLive(c.texture.get()));
  }
}

TEST_F(TextureGLTest, WithoutMipmapsFiltersNearest) {
  const std::uint8_t pixels[2] = {0, 255};
  // The two bytes read as 0.0 and 1.0, with texel centres at u = 0.25 and u = 0.75.
  auto texture = Texture::create2dWithData(2, 1, pixels, format(GL_TEXTURE_2D, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false));
  ASSERT_NE(texture, nullptr);
  kalvo::test::TexelProbe probe;
  // A third of the way between the texel centres: nearest gives the first, linear would give 1/3.
  const auto values = probe.sample(texture->getTextureId(), {{0.25f + 0.5f / 3.0f, 0.5f}, {0.75f, 0.5f}});
  EXPECT_FLOAT_EQ(values[0].r, 0.0f);
  EXPECT_FLOAT_EQ(values[1].r, 1.0f);

  // The same data and sampling point with mipmaps on must blend: a third of the way from 0 to 1 is
  // 1/3. The tolerance leaves room for the limited precision of filter weights.
  auto linear = Texture::create2dWithData(2, 1, pixels, format(GL_TEXTURE_2D, GL_R8, GL_RED, GL_UNSIGNED_BYTE, true));
  ASSERT_NE(linear, nullptr);
  EXPECT_NEAR(probe.sample(linear->getTextureId(), {{0.25f + 0.5f / 3.0f, 0.5f}})[0].r, 1.0f / 3.0f, 0.01f);
}

TEST_F(TextureGLTest, SwizzleReadsOneAndTwoChannelsAsGrey) {
  kalvo::test::TexelProbe probe;
  // 102 / 255 = 0.4, expected in red, green and blue alike, while alpha reads as 1.
  const std::uint8_t grey[1] = {102};
  TextureFormat r8 = format(GL_TEXTURE_2D, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false);
  r8.swizzleChannels = true;
  auto one = Texture::create2dWithData(1, 1, grey, r8);
  ASSERT_NE(one, nullptr);
  const glm::vec4 v = probe.sample(one->getTextureId(), {{0.5f, 0.5f}})[0];
  EXPECT_NEAR(v.r, 0.4f, 0.002f);
  EXPECT_NEAR(v.g, 0.4f, 0.002f);
  EXPECT_NEAR(v.b, 0.4f, 0.002f);
  EXPECT_FLOAT_EQ(v.a, 1.0f);

  // With two channels the first becomes grey and the second alpha: 51 / 255 = 0.2 and 204 / 255 =
  // 0.8. Checking blue shows that the second channel did not leak into the colour.
  const std::uint8_t greyAlpha[2] = {51, 204};
  TextureFormat rg8 = format(GL_TEXTURE_2D, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false);
  rg8.swizzleChannels = true;
  auto two = Texture::create2dWithData(1, 1, greyAlpha, rg8);
  ASSERT_NE(two, nullptr);
  const glm::vec4 w = probe.sample(two->getTextureId(), {{0.5f, 0.5f}})[0];
  EXPECT_NEAR(w.r, 0.2f, 0.002f);
  EXPECT_NEAR(w.b, 0.2f, 0.002f);
  EXPECT_NEAR(w.a, 0.8f, 0.002f);

  // RG16F is left unswizzled: red, green, then 0 and 1.
  const float halfPixels[2] = {0.25f, 0.75f};
  TextureFormat rg16f = format(GL_TEXTURE_2D, GL_RG16F, GL_RG, GL_FLOAT, false);
  rg16f.swizzleChannels = true;
  auto half = Texture::create2dWithData(1, 1, halfPixels, rg16f);
  ASSERT_NE(half, nullptr);
  const glm::vec4 h = probe.sample(half->getTextureId(), {{0.5f, 0.5f}})[0];
  EXPECT_FLOAT_EQ(h.r, 0.25f);
  EXPECT_FLOAT_EQ(h.g, 0.75f);
  EXPECT_FLOAT_EQ(h.b, 0.0f);
  EXPECT_FLOAT_EQ(h.a, 1.0f);
}

TEST_F(TextureGLTest, UploadsPackedRowsAndRestoresAlignment) {
  // 3 x 2 RGB bytes: rows of 9 bytes, packed only with an unpack alignment of 1.
  const std::uint8_t pixels[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  TextureFormat rgb = format(GL_TEXTURE_2D, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, false);
  rgb.setUnpackAlignment = true;
  auto texture = Texture::create2dWithData(3, 2, pixels, rgb);
  ASSERT_NE(texture, nullptr);
  // Texel 3 opens the second row and must come from byte 9, value 10. Were rows padded to 12
  // bytes, it would come from byte 12, value 40. Texel 5 ends with the last byte, 90.
  const auto texels = kalvo::test::readTexels(texture->getTextureId(), 3, 2);
  EXPECT_NEAR(texels[3].r, 10.0f / 255.0f, 1e-4f);
  EXPECT_NEAR(texels[5].b, 90.0f / 255.0f, 1e-4f);
  // The upload has to put back the GL's initial alignment of 4, because this is context state that
  // would affect how later uploads are read.
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);
}

TEST_F(TextureGLTest, UploadsArrayAnd3dData) {
  const float layers[3] = {0.25f, 0.5f, 0.75f};
  // One format serves both calls: create3d accepts it although its target names an array.
  const TextureFormat r32f = format(GL_TEXTURE_2D_ARRAY, GL_R32F, GL_RED, GL_FLOAT, false);
  auto array = Texture::create2dArray(1, 1, 3, r32f, layers);
  ASSERT_NE(array, nullptr);
  auto volume = Texture::create3d(1, 1, 3, r32f, layers);
  ASSERT_NE(volume, nullptr);
  for (const Texture* texture : {array.get(), volume.get()}) {
    // The third value is the last layer of the array and the last slice of the volume, so it
    // arrives only if the full depth was uploaded.
    const auto texels = kalvo::test::readTexels(texture->getTextureId(), 1, 1, 3);
    EXPECT_FLOAT_EQ(texels[2].r, 0.75f);
  }
  // A volume without mipmaps also filters nearest, as the 2D case does.
  EXPECT_EQ(textureParameter(volume->getTextureId(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
}

TEST_F(TextureGLTest, ClearFillsZeros) {
  const float pixels[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  auto texture = Texture::create2dWithData(2, 2, pixels, format(GL_TEXTURE_2D, GL_R32F, GL_RED, GL_FLOAT, false));
  ASSERT_NE(texture, nullptr);
  // The texels start as four different non-zero values, so any texel left uncleared fails the loop
  // below.
  texture->clear();
  for (const glm::vec4& texel : kalvo::test::readTexels(texture->getTextureId(), 2, 2)) {
    EXPECT_EQ(texel.r, 0.0f);
  }
}

// Null pixels are turned down silently: the result is null, the live count is unchanged and not
// even a debug message appears.
TEST_F(TextureGLTest, NullDataCreatesNothingAndLogsNothing) {
  kalvo::test::LogCapture capture;
  const std::size_t live = Texture::getLiveTextureCount();
  EXPECT_EQ(Texture::create2dWithData(4, 4, nullptr, TextureFormat{}), nullptr);
  EXPECT_EQ(Texture::getLiveTextureCount(), live);
  EXPECT_TRUE(capture.messages().empty()) << capture.text();
}

TEST_F(TextureGLTest, RefusedStorageGivesNullAndLogs) {
  const TextureFormat rgba = format(GL_TEXTURE_2D, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false);
  const TextureFormat bogus = format(GL_TEXTURE_2D, 0x1234, GL_RGBA, GL_UNSIGNED_BYTE, false);
  // The first four cases report a failed storage allocation, with the kind of texture in brackets.
  // A layer count of 0 and a depth of -1 have messages of their own that quote the value.
  const struct {
    const char* label;
    // Creation is deferred in a function so that it runs inside the loop, after the log capture
    // and the live count of its own case are in place.
    std::function<std::unique_ptr<Texture>()> create;
    const char* message;
  } cases[] = {
      {"zero width", [&] { return Texture::create2d(0, 4, rgba); }, "Texture image allocation failed (Texture2D)"},
      {"unknown format", [&] { return Texture::create2d(4, 4, bogus); },
       "Texture image allocation failed (Texture2D)"},
      {"huge 3d", [&] { return Texture::create3d(65536, 4, 4, rgba); }, "Texture image allocation failed (Texture3D)"},
      {"non-square cube", [&] { return Texture::createCube(8, 4, rgba); },
       "Texture image allocation failed (TextureCubeMap)"},
      {"no layers", [&] { return Texture::create2dArray(4, 4, 0, rgba); }, "Invalid texture array layer count: 0"},
      {"negative depth", [&] { return Texture::create3d(4, 4, -1, rgba); }, "Invalid 3D texture depth: -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    kalvo::test::LogCapture capture;
    const std::size_t live = Texture::getLiveTextureCount();
    EXPECT_EQ(c.create(), nullptr);
    // A failed attempt must not leave a half-built object in the live count.
    EXPECT_EQ(Texture::getLiveTextureCount(), live);
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
    // The failed creation has to consume the GL error it raised; otherwise the error would stay
    // pending and be blamed on the next unrelated check.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(TextureGLTest, MoveLeavesSourceEmptyAndLastHolderDeletes) {
  auto created = Texture::create2d(4, 4, TextureFormat{});
  ASSERT_NE(created, nullptr);
  const GLuint id = created->getTextureId();
  // Taken after creation, so it already includes the first object.
  const std::size_t live = Texture::getLiveTextureCount();
  {
    Texture moved(std::move(*created));
    EXPECT_EQ(created->getTextureId(), 0u);
    EXPECT_EQ(moved.getTextureId(), id);
    EXPECT_TRUE(Texture::isLive(&moved));
    // The count is of objects and not of GL names: the emptied source remains live until it is
    // destroyed, so one GL texture is counted twice here.
    EXPECT_EQ(Texture::getLiveTextureCount(), live + 1);
    created.reset();  // the empty source deletes nothing
    EXPECT_TRUE(glIsTexture(id));
  }
  // Leaving the scope destroyed the last holder, which deletes the GL texture. With both objects
  // gone the count is one below the starting value.
  EXPECT_FALSE(glIsTexture(id));
  EXPECT_EQ(Texture::getLiveTextureCount(), live - 1);
}

TEST_F(TextureGLTest, MipLevelCountAndSize) {
  // Mipmaps are off, yet the level counts below are those of a full chain: getMipLevelCount
  // follows from the size and not from the allocated storage. 1024 gives 11, and 5 x 3 halves
  // through 5, 2, 1 to give 3.
  const TextureFormat r8 = format(GL_TEXTURE_2D, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false);
  const struct {
    int width, height, levels;
  } cases[] = {{1024, 512, 11}, {1, 1, 1}, {5, 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    auto texture = Texture::create2d(c.width, c.height, r8);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getMipLevelCount(), c.levels);
    // R8 takes one byte per texel, so the size is simply width times height.
    EXPECT_EQ(texture->getSizeInBytes(), static_cast<std::uint64_t>(c.width * c.height));
  }
  auto cube = Texture::createCube(4, 4, format(GL_TEXTURE_CUBE_MAP, GL_RGBA16F, GL_RGBA, GL_FLOAT, false));
  ASSERT_NE(cube, nullptr);
  // Four half floats make 8 bytes per texel, and all six faces count: 4 * 4 * 8 * 6 = 768.
  EXPECT_EQ(cube->getSizeInBytes(), 4u * 4u * 8u * 6u);
}

TEST_F(TextureGLTest, SizeOfUnknownFormatIsZero) {
  kalvo::test::LogCapture capture;
  auto texture = Texture::create2d(4, 4, format(GL_TEXTURE_2D, GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT, false));
  ASSERT_NE(texture, nullptr);
  // The GL accepts GL_RGB16 and the texture exists, but its texel size is not known to the class,
  // so 0 stands for "unknown" and not for empty storage.
  EXPECT_EQ(texture->getSizeInBytes(), 0u);
}

TEST_F(TextureGLTest, SizeBeyondThirtyTwoBits) {
  kalvo::test::LogCapture capture;
  ImageMetrics image;
  // The size is 2^16 * 2^16 * 2 * 4 = 2^35 bytes, which would wrap to 0 in 32-bit arithmetic. The
  // depth of 2 is what makes this a 3D texture.
  image.width = 65536;
  image.height = 65536;
  image.depth = 2;
  image.channelCount = 4;
  image.bitsPerPixel = 32;
  image.name = "huge";
  // Far beyond any 3D size limit: the upload fails, the object keeps its sizes.
  Texture texture(image, nullptr);
  // The constructor cannot return null as the create functions do; a failed upload shows as
  // texture name 0.
  EXPECT_EQ(texture.getTextureId(), 0u);
  EXPECT_EQ(texture.getSizeInBytes(), 65536ull * 65536ull * 2ull * 4ull);
  EXPECT_TRUE(capture.contains(Level::Warning, "Texture image allocation failed (Texture3D)"));
}

TEST_F(TextureGLTest, ImageConstructorUploadsPixels) {
  ImageMetrics image;
  image.width = 2;
  image.height = 1;
  image.channelCount = 4;
  // Bits for the whole pixel, not for one channel: 32 over 4 channels gives 8 each, hence GL_RGBA8
  // below.
  image.bitsPerPixel = 32;
  image.name = "swatch";
  const std::uint8_t pixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  Texture texture(image, pixels);
  ASSERT_NE(texture.getTextureId(), 0u);
  EXPECT_EQ(texture.getFormat().internalFormat, static_cast<GLenum>(GL_RGBA8));
  EXPECT_EQ(texture.getName(), "swatch");
  const auto texels = kalvo::test::readTexels(texture.getTextureId(), 2, 1);
  EXPECT_FLOAT_EQ(texels[0].r, 1.0f);
  EXPECT_FLOAT_EQ(texels[1].b, 1.0f);
}

// Integer storage is read back in its integer layout: the values must arrive bit for bit.
std::vector<std::uint32_t> readIntegerTexels(GLuint texture, GLenum pixelFormat, GLenum dataType, std::size_t count) {
  // Prefilled with a marker, so a read that fails and writes nothing is not mistaken for zeros
  // that were really stored. The count is in 32-bit values, not in texels.
  std::vector<std::uint32_t> texels(count, 0xDEADBEEFu);
  glGetTextureImage(texture, 0, pixelFormat, dataType, static_cast<GLsizei>(texels.size() * sizeof(std::uint32_t)),
                    texels.data());
  return texels;
}

TEST_F(TextureGLTest, UploadsIntegerImagesExactly) {
  std::vector<std::uint32_t> grey(16);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    // Steps down from the largest value, 0xFFFFFFFF, 0xFEFEFEFE and so on, so the top bits are in
    // use and a signed or normalised path would be noticed.
    grey[i] = 0xFFFFFFFFu - static_cast<std::uint32_t>(i) * 0x01010101u;
  }
  std::vector<std::uint32_t> bgra(64);
  for (std::size_t i = 0; i < bgra.size(); ++i) {
    // Neighbours differ only in their lowest bits. A 32-bit float has steps of 256 at this size
    // and would turn all 64 values into 0x80000000.
    bgra[i] = 0x80000000u + static_cast<std::uint32_t>(i);
  }
  const struct {
    const char* label;
    int channels;
    bool bgr;
    GLenum internalFormat;
    // A reference, so both vectors must outlive the table.
    const std::vector<std::uint32_t>& pixels;
  } cases[] = {
      {"grey 32 bit", 1, false, GL_R32UI, grey},
      {"bgra 32 bit", 4, true, GL_RGBA32UI, bgra},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    kalvo::test::LogCapture capture;
    ImageMetrics image;
    image.width = 4;
    image.height = 4;
    image.channelCount = c.channels;
    image.bitsPerPixel = 32 * c.channels;
    image.isRgbInversed = c.bgr;
    image.name = "ids";
    Texture texture(image, c.pixels.data());
    ASSERT_NE(texture.getTextureId(), 0u) << capture.text();
    EXPECT_EQ(texture.getFormat().internalFormat, c.internalFormat);
    EXPECT_FALSE(capture.contains(Level::Warning, "Texture image allocation failed")) << capture.text();
    // Reading back in the layout used for the upload undoes any channel swap, so the result must
    // equal the input. The order inside the storage is checked separately below.
    const GLenum layout = texture.getFormat().pixelFormat;
    EXPECT_EQ(readIntegerTexels(texture.getTextureId(), layout, GL_UNSIGNED_INT, c.pixels.size()), c.pixels);
  }
  // Blue-green-red pixels land in storage in red-green-blue order.
  Texture swapped(
      [] {
        ImageMetrics image;
        image.width = 4;
        image.height = 4;
        image.channelCount = 4;
        image.bitsPerPixel = 128;
        image.isRgbInversed = true;
        return image;
      }(),
      bgra.data());
  const auto rgba = readIntegerTexels(swapped.getTextureId(), GL_RGBA_INTEGER, GL_UNSIGNED_INT, bgra.size());
  // In blue-green-red order the third value of a pixel is red, so storage channel 0 must hold
  // bgra[2] and channel 2 must hold bgra[0]; alpha keeps its place.
  EXPECT_EQ(rgba[0], bgra[2]);
  EXPECT_EQ(rgba[2], bgra[0]);
  EXPECT_EQ(rgba[3], bgra[3]);
}

TEST_F(TextureGLTest, UploadsSixteenBitIntegerDataExactly) {
  std::vector<std::uint16_t> pixels(64);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The last value is 65535 - 63 * 1001 = 2472, so the sequence never wraps and all 64 values
    // differ.
    pixels[i] = static_cast<std::uint16_t>(0xFFFFu - i * 1001u);
  }
  // Integer storage accepts only pixel formats of the _INTEGER kind; plain GL_RGBA would be an
  // invalid operation, so the helper supplies the matching one.
  const TextureFormat rgba16ui =
      format(GL_TEXTURE_2D, GL_RGBA16UI, FormatHelper::getUploadPixelFormat(GL_RGBA16UI, GL_RGBA),
             GL_UNSIGNED_SHORT, false);
  kalvo::test::LogCapture capture;
  auto texture = Texture::create2dWithData(4, 4, pixels.data(), rgba16ui);
  ASSERT_NE(texture, nullptr) << capture.text();
  EXPECT_TRUE(capture.messages().empty()) << capture.text();
  std::vector<std::uint16_t> texels(pixels.size(), 0);
  glGetTextureImage(texture->getTextureId(), 0, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT,
                    static_cast<GLsizei>(texels.size() * sizeof(std::uint16_t)), texels.data());
  EXPECT_EQ(texels, pixels);
}

TEST_F(TextureGLTest, TextAndBindWithoutGpuData) {
  auto texture = Texture::create2d(256, 256, TextureFormat{});
  ASSERT_NE(texture, nullptr);
  // This id is the object's own label and is separate from the GL texture name, which toString
  // prints later in the line.
  texture->setId(7);
  texture->setName("albedo");
  EXPECT_EQ(texture->toString(),
            "7(albedo)  GL texture ID: " + std::to_string(texture->getTextureId()) + ", 256 x 256 pixel");

  kalvo::test::LogCapture capture;
  // Only the GL texture goes away: id, name and size survive, so the warning from bind can still
  // say which texture was meant, now with GL texture ID 0.
  texture->deleteTexture();
  texture->bind(0);
  EXPECT_TRUE(capture.contains(Level::Warning, "Texture not on GPU. 7(albedo)  GL texture ID: 0, 256 x 256 pixel"));
}

TEST_F(TextureGLTest, BindsToUnit) {
  auto texture = Texture::create2d(4, 4, TextureFormat{});
  ASSERT_NE(texture, nullptr);
  texture->bind(3);
  GLint bound = 0;
  // The binding query reports the active unit only, so unit 3 has to be selected before asking.
  glActiveTexture(GL_TEXTURE3);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), texture->getTextureId());
  texture->unbind(3);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
  // Active unit is context state; go back to the initial unit 0.
  glActiveTexture(GL_TEXTURE0);
}

TEST_F(TextureGLTest, BindFailureNamesTheStepThatFailed) {
  auto texture = Texture::create2d(4, 4, TextureFormat{});
  ASSERT_NE(texture, nullptr);
  const GLuint id = texture->getTextureId();
  // Activating the unit comes before binding, and each step has its own warning. The first two
  // cases fail at the unit although the texture is valid; the third has a valid unit and fails at
  // the bind, which also names the target.
  const struct {
    const char* label;
    std::function<void()> bind;
    std::string warning;  // the GL's error code for a bad unit differs between drivers
  } cases[] = {
      {"unit beyond the limit", [&] { texture->bind(100000); },
       " - Could not activate texture #100000"},
      {"negative unit", [&] { Texture::bind(id, GL_TEXTURE_2D, -1); },
       " - Could not activate texture #-1"},
      {"name that is no texture", [&] { Texture::bind(id + 1000, GL_TEXTURE_3D, 0); },
       "GL Error: 0x502: GL_INVALID_OPERATION - Could not bind texture with id " + std::to_string(id + 1000) +
           " to target GL_TEXTURE_3D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    kalvo::test::LogCapture capture;
    c.bind();
    EXPECT_TRUE(capture.contains(Level::Warning, c.warning)) << capture.text();
  }
}

}  // namespace
}  // namespace quillo::gl

namespace quillo::gl {
namespace {

// The byte count is passed separately from the size so that a test can build an image that is too
// short. Byte i holds the value i, so a texel read back tells which offset it came from, as long
// as the image stays within 256 bytes.
std::unique_ptr<cg::Image> rgbImage(int width, int height, std::uint64_t bytes) {
  auto image = std::make_unique<cg::Image>();
  image->name = "rgb.png";
  image->width = width;
  image->height = height;
  image->depth = 1;
  image->bitsPerPixel = 24;
  image->imageDataType = cg::ImageDataType::Int8;
  image->channelCount = 3;
  auto pixels = std::make_unique<std::uint8_t[]>(bytes);
  for (std::uint64_t i = 0; i < bytes; ++i) {
    pixels[i] = static_cast<std::uint8_t>(i);
  }
  // The buffer is handed over to the image, so the raw pixels need no clean-up here.
  image->setData(std::move(pixels), bytes);
  return image;
}

TEST_F(TextureGLTest, ImageRowsAreReadTightlyPacked) {
  // 3 RGB pixels per row: 9 bytes, which the GL's default alignment of 4 would pad to 12.
  auto image = rgbImage(3, 3, 27);
  // Nothing here asks for an unpack alignment, so the constructor itself has to see to it. With
  // rows padded to 12 bytes, the third would span bytes 24 to 32 and run past the 27 available.
  Texture texture(*image);
  ASSERT_NE(texture.getTextureId(), 0u);
  EXPECT_EQ(texture.getFormat().internalFormat, static_cast<GLenum>(GL_RGB8));
  const auto texels = kalvo::test::readTexels(texture.getTextureId(), 3, 3);
  EXPECT_NEAR(texels[3].r, 9.0f / 255.0f, 1e-4f);   // first pixel of the second row
  EXPECT_NEAR(texels[8].b, 26.0f / 255.0f, 1e-4f);  // the last byte
}

TEST_F(TextureGLTest, TruncatedImageIsNotUploaded) {
  kalvo::test::LogCapture capture;
  // 4 x 4 pixels of 3 bytes need 48, so the GL would read 8 bytes past the end of a 40-byte
  // buffer. The length is therefore compared before the upload.
  auto image = rgbImage(4, 4, 40);
  Texture texture(*image);
  EXPECT_EQ(texture.getTextureId(), 0u);
  // The object is still constructed: it keeps the image's size and counts as live, and only the GL
  // texture is absent.
  EXPECT_EQ(texture.getWidth(), 4);
  EXPECT_TRUE(Texture::isLive(&texture));
  EXPECT_TRUE(capture.contains(Level::Warning, "Image holds 40 bytes, its size needs 48: not uploaded"));
}

}  // namespace
}  // namespace quillo::gl
