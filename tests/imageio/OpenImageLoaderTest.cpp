/*
 * Checks reading, decoding, gamma correction, saving and in-memory encoding of images against real
 * files. A known pattern of floats is written to a temporary folder, either by OpenImageIO
 * directly or by the code under test, then loaded and compared channel by channel within the
 * rounding of the file format. Writing the input files without the loader keeps a fault in saving
 * from hiding one in loading. The fixture gives each test its own folder and loader, while the
 * profiler log and the working directory belong to the whole process, so tests using them have to
 * clear or restore them.
 */
#include "base/imageio/OpenImageLoader.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>
#include <unistd.h>

#include "base/data/Profiler.h"
#include "support/LogCapture.h"

namespace quillo::imageio {
namespace {

using cg::ColorSpace;
using cg::Image;
using cg::ImageDataType;
using quillo::logging::Level;

// The sides differ so that mixing up width and height shows.
constexpr int width = 4;
constexpr int height = 3;

// A value in [0, 1] that differs per pixel and channel, so swapped rows, columns or channels show.
float pattern(int x, int y, int c) {
  // The values are whole 255ths, so 8-bit files can hold them exactly: (0, 0, 0) gives 11 / 255,
  // one step in x gives 48, one in y 82 and one in c 64. The remainder by 256 keeps the result at
  // or below 1.
  return static_cast<float>((x * 37 + y * 71 + c * 53 + 11) % 256) / 255.0f;
}

// Lays the pattern out as the image buffers are: rows from the top, pixels from the left, channels
// interleaved. Tests rely on this order when they index with (y * width + x) * channels + c.
std::vector<float> patternPixels(int channels) {
  std::vector<float> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        pixels.push_back(pattern(x, y, c));
      }
    }
  }
  return pixels;
}

std::vector<std::uint8_t> toBytes(const std::vector<float>& values) {
  std::vector<std::uint8_t> bytes;
  for (float v : values) {
    // Rounds rather than truncates, because dividing by 255 and multiplying again can land just
    // below the whole number, and a cast alone would then lose one step.
    bytes.push_back(static_cast<std::uint8_t>(std::lround(v * 255.0f)));
  }
  return bytes;
}

// IEEE half to float, for normal numbers and zero (all the fixtures hold).
float halfToFloat(std::uint16_t bits) {
  // A half has 1 sign bit, 5 exponent bits with a bias of 15, and 10 mantissa bits. An exponent of
  // 0 has no implied leading 1, which is how zero comes out as 0.
  const int exponent = (bits >> 10) & 0x1F;
  const float mantissa = static_cast<float>(bits & 0x3FF) / 1024.0f;
  const float magnitude = exponent == 0 ? std::ldexp(mantissa, -14) : std::ldexp(1.0f + mantissa, exponent - 15);
  return (bits & 0x8000) != 0 ? -magnitude : magnitude;
}

// The exponent bits are 0x3800 >> 10 = 14 and the mantissa is 0, so the value is 2^(14 - 15) =
// 0.5.
constexpr std::uint16_t halfOfOneHalf = 0x3800;

// The standard sRGB curve, linear near black and a power above it; 0.5 becomes about 0.214. It is
// worked out here independently of the library, to give the expected values of the decoding tests.
float srgbToLinear(float v) {
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Reads channel c of pixel (x, y) of a loaded image as a float in [0, 1] (or the float value).
float channelValue(const Image& image, int x, int y, int c) {
  // Counts channels, not bytes, and assumes rows without padding: in a 4-wide RGB image, channel 2
  // of pixel (1, 2) is (2 * 4 + 1) * 3 + 2 = 29. The wider types below multiply it by their size
  // in bytes.
  const std::size_t index = (static_cast<std::size_t>(y) * image.width + x) * image.channelCount + c;
  switch (image.imageDataType) {
    case ImageDataType::Int8: return image.data()[index] / 255.0f;
    case ImageDataType::Int16: {
      std::uint16_t value;
      // The buffer is an array of bytes, so wider values are copied out rather than read through a
      // cast pointer, which would break the aliasing rules.
      std::memcpy(&value, image.data() + index * 2, 2);
      return value / 65535.0f;
    }
    case ImageDataType::Half: {
      std::uint16_t value;
      std::memcpy(&value, image.data() + index * 2, 2);
      return halfToFloat(value);
    }
    case ImageDataType::Float: {
      float value;
      std::memcpy(&value, image.data() + index * 4, 4);
      return value;
    }
    default: ADD_FAILURE() << "unexpected pixel type"; return 0.0f;
  }
}

class OpenImageLoaderTest : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal. The local name hides the pattern function here.
    char pattern[] = "/tmp/kalvo-image-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  std::string path(const std::string& name) const { return (m_folder / name).string(); }

  // Writes a fixture with OpenImageIO itself, from float values, in the given file pixel type.
  std::string writeFixture(const std::string& name, int channels, OIIO::TypeDesc type,
                           const std::vector<float>& pixels, const char* colorSpace = nullptr,
                           float gamma = 0.0f) {
    const auto file = path(name);
    auto out = OIIO::ImageOutput::create(file);
    EXPECT_TRUE(out) << name;
    // The type given here is what the file stores, while write_image below is told that the buffer
    // holds floats; OpenImageIO converts between the two. One float pattern can therefore feed
    // 8-bit, 16-bit, half and float files.
    OIIO::ImageSpec spec(width, height, channels, type);
    if (colorSpace != nullptr) {
      spec.attribute("oiio:ColorSpace", colorSpace);
    }
    if (gamma != 0.0f) {
      spec.attribute("oiio:Gamma", gamma);
    }
    // Asks for as little loss as the format allows, so that the comparisons can use tight
    // tolerances.
    spec.attribute("Compression", "none");
    spec.attribute("CompressionQuality", 100);
    EXPECT_TRUE(out->open(file, spec)) << out->geterror();
    EXPECT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, pixels.data())) << out->geterror();
    // Closing completes the file, which has to happen before a test loads it.
    EXPECT_TRUE(out->close());
    return file;
  }

  // Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
  // After a failed load the test therefore still gets an image, never a null pointer.
  std::shared_ptr<Image> load(const std::string& file, int flags = 0) {
    auto image = std::make_shared<Image>();
    EXPECT_TRUE(m_loader.loadImage(file, *image, flags, true)) << file;
    return image;
  }

  std::filesystem::path m_folder;
  OpenImageLoader m_loader;
};

TEST_F(OpenImageLoaderTest, LoadsEachFormatInItsOwnPixelType) {
  struct Case {
    const char* file;
    int channels;
    OIIO::TypeDesc type;
    ImageDataType dataType;
    int bitsPerPixel;
    ColorSpace colorSpace;
    float tolerance;  // the format's own rounding
  };
  // The bits per pixel are channels times the width of one channel, for example 3 * 16 = 48 for
  // rgb16.png. The integer formats may be off by half a step, and the integer files count as sRGB
  // while the floating-point ones count as linear.
  const Case cases[] = {
      {"rgba8.png", 4, OIIO::TypeDesc::UINT8, ImageDataType::Int8, 32, ColorSpace::SRGB, 0.5f / 255},
      {"rgb16.png", 3, OIIO::TypeDesc::UINT16, ImageDataType::Int16, 48, ColorSpace::SRGB, 0.5f / 65535},
      {"grey8.png", 1, OIIO::TypeDesc::UINT8, ImageDataType::Int8, 8, ColorSpace::SRGB, 0.5f / 255},
      {"rgba16f.exr", 4, OIIO::TypeDesc::HALF, ImageDataType::Half, 64, ColorSpace::Linear, 1e-3f},
      {"rgb32f.exr", 3, OIIO::TypeDesc::FLOAT, ImageDataType::Float, 96, ColorSpace::Linear, 0.0f},
      {"rgb.hdr", 3, OIIO::TypeDesc::FLOAT, ImageDataType::Float, 96, ColorSpace::Linear, 0.01f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto pixels = patternPixels(c.channels);
    if (c.channels == 4) {
      // Opaque, so alpha association on reading does not change the colour.
      for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 1.0f;
    }
    const auto file = writeFixture(c.file, c.channels, c.type, pixels);
    const auto image = load(file);
    EXPECT_EQ(image->name, file);
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    EXPECT_EQ(image->depth, 1);
    EXPECT_EQ(image->channelCount, c.channels);
    EXPECT_EQ(image->bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(image->imageDataType, c.dataType);
    EXPECT_EQ(image->colorSpace, c.colorSpace);
    EXPECT_TRUE(image->isNativeLayout);
    EXPECT_FALSE(image->isProfileDecoded);
    EXPECT_FALSE(image->isRgbInversed);
    EXPECT_EQ(image->gamma, 0.0f);
    EXPECT_EQ(image->modificationHash, 0u);
    // Rows are packed tightly: rgb16.png needs 4 * 3 * 48 / 8 = 72 bytes. This is fatal because
    // the loops below read the buffer by index.
    ASSERT_EQ(image->dataSize(), std::uint64_t(width * height * c.bitsPerPixel / 8));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int ch = 0; ch < c.channels; ++ch) {
          const float expected = pixels[(y * width + x) * c.channels + ch];
          // Expected values never exceed 1, so the second term cannot be the larger one and the
          // tolerance is an absolute one.
          const float tolerance = std::max(c.tolerance, c.tolerance * expected);
          EXPECT_NEAR(channelValue(*image, x, y, ch), expected, tolerance) << x << "," << y << "," << ch;
        }
      }
    }
  }
}

TEST_F(OpenImageLoaderTest, JpegLoadsAsEightBitSrgb) {
  // A flat colour: JPEG's chroma subsampling would blur a pattern of this size.
  std::vector<float> pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {0.8f, 0.4f, 0.2f});
  const auto image = load(writeFixture("flat.jpg", 3, OIIO::TypeDesc::UINT8, pixels));
  EXPECT_EQ(image->channelCount, 3);
  EXPECT_EQ(image->bitsPerPixel, 24);
  EXPECT_EQ(image->imageDataType, ImageDataType::Int8);
  EXPECT_EQ(image->colorSpace, ColorSpace::SRGB);
  for (int ch = 0; ch < 3; ++ch) {
    // Any pixel will do, since they share one colour; the first pixel's values serve as the
    // expected ones. Three 8-bit steps are allowed for the loss of JPEG.
    EXPECT_NEAR(channelValue(*image, 2, 1, ch), pixels[ch], 3.0f / 255) << ch;
  }
}

TEST_F(OpenImageLoaderTest, FlipFlagStoresTheFirstRowLast) {
  const auto file = writeFixture("flip.png", 3, OIIO::TypeDesc::UINT8, patternPixels(3));
  const auto upright = load(file);
  const auto flipped = load(file, loadFlipVertically);
  // One row is 4 * 3 = 12 bytes at one byte per channel. Row 0 of the flipped image is compared
  // with row 2 of the upright one, and row 1 with itself.
  const std::size_t row = width * 3;
  for (int y = 0; y < height; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(std::memcmp(flipped->data() + y * row, upright->data() + (height - 1 - y) * row, row), 0);
  }
  // Guards against a pattern whose rows are alike, for which the comparison above would pass
  // without any flip: row 0 starts with 11 and row 2 with 153.
  EXPECT_NE(std::memcmp(flipped->data(), upright->data(), row), 0);
}

TEST_F(OpenImageLoaderTest, UnreadableFilesLeaveTheImageAsItWas) {
  const auto garbage = path("garbage.png");
  std::ofstream(garbage) << "not an image at all";
  // One file does not exist and the other exists but is no image. Both have to fail in the same
  // way, with a warning that names the file.
  for (const auto& file : {path("missing.png"), garbage}) {
    SCOPED_TRACE(file);
    kalvo::test::LogCapture capture;
    Image image;
    // The image starts with a name and 5 bytes of its own, so a load that cleared or half filled
    // it before failing would be noticed.
    image.name = "before";
    ASSERT_TRUE(image.allocateData(5));
    EXPECT_FALSE(m_loader.loadImage(file, image, 0, false));
    EXPECT_EQ(image.name, "before");
    EXPECT_EQ(image.dataSize(), 5u);
    EXPECT_TRUE(capture.contains(Level::Warning, "Could not read image " + file)) << capture.text();
  }
}

TEST_F(OpenImageLoaderTest, InvalidatingTheCacheReadsAChangedFile) {
  const auto file = path("changing.png");
  writeFixture("changing.png", 3, OIIO::TypeDesc::UINT8, std::vector<float>(width * height * 3, 0.0f));
  EXPECT_EQ(load(file)->data()[0], 0);
  // The same path is overwritten with white and read through the same loader, so pixels kept from
  // the first load would still give 0 here.
  writeFixture("changing.png", 3, OIIO::TypeDesc::UINT8, std::vector<float>(width * height * 3, 1.0f));
  EXPECT_EQ(load(file)->data()[0], 255);
}

TEST_F(OpenImageLoaderTest, LoadingAndSavingAreProfiled) {
  // The logger is shared by the whole process, so entries left by earlier tests are cleared first.
  // writeFixture goes straight to OpenImageIO and adds none, which leaves those of one load and
  // one save.
  auto& logger = data::Profiler::instance().getDefaultTimelineLogger();
  logger.clear();
  const auto file = writeFixture("profiled.png", 3, OIIO::TypeDesc::UINT8, patternPixels(3));
  load(file);
  const auto bytes = toBytes(patternPixels(3));
  ASSERT_TRUE(OpenImageLoader::saveImage(path("saved.png"), bytes.data(), width, height, 3, false, false, false));
  const auto entries = logger.getEntries();
  // Fatal, because the entries are indexed next.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]->name, "loading");
  EXPECT_EQ(entries[1]->name, "blitting");
  EXPECT_EQ(entries[2]->name, "saving");
  EXPECT_EQ(entries[0]->remark, file);
  EXPECT_EQ(entries[2]->remark, path("saved.png"));
  for (const auto& entry : entries) {
    EXPECT_EQ(entry->category, "OpenImageIO");
    EXPECT_TRUE(entry->hasEnded());
  }
}

TEST_F(OpenImageLoaderTest, DecodeKeepsWhatNeedsNoDecoding) {
  struct Case {
    const char* file;
    int channels;
    OIIO::TypeDesc type;
  };
  // Linear images, and 8-bit sRGB ones with three or four channels and no gamma tag, come back as
  // the very same pointer and not as an equal copy. The next test holds the counterparts that are
  // converted: 16-bit, single-channel and gamma-tagged files. A null image simply comes back as
  // null.
  const Case cases[] = {
      {"linear.exr", 4, OIIO::TypeDesc::HALF},
      {"rgba8.png", 4, OIIO::TypeDesc::UINT8},
      {"rgb8.jpg", 3, OIIO::TypeDesc::UINT8},
      {"linear.hdr", 3, OIIO::TypeDesc::FLOAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto image = load(writeFixture(c.file, c.channels, c.type, patternPixels(c.channels)));
    EXPECT_EQ(OpenImageLoader::decodeWithEmbeddedProfile(image), image);
  }
  EXPECT_EQ(OpenImageLoader::decodeWithEmbeddedProfile(nullptr), nullptr);
}

TEST_F(OpenImageLoaderTest, DecodeTurnsEncodedValuesLinear) {
  struct Case {
    const char* label;
    const char* file;
    int channels;
    OIIO::TypeDesc type;
    const char* colorSpace;
    float gamma;
    float (*decode)(float);
    float tolerance;
  };
  // The 8-bit rows allow 2e-3 because rounding to the nearest of 255 steps alone can cost 0.5 /
  // 255, about 0.00196. The gamma row needs its own curve: a plain power of 2.2 has no linear part
  // near black.
  const Case cases[] = {
      {"16-bit sRGB", "srgb16.png", 3, OIIO::TypeDesc::UINT16, nullptr, 0.0f, srgbToLinear, 1e-3f},
      {"8-bit grey", "grey8.png", 1, OIIO::TypeDesc::UINT8, nullptr, 0.0f, srgbToLinear, 2e-3f},
      {"gamma 2.2", "gamma.png", 3, OIIO::TypeDesc::UINT8, "GammaCorrected2.2", 2.2f,
       [](float v) { return std::pow(v, 2.2f); }, 2e-3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto pixels = patternPixels(c.channels);
    const auto source = load(writeFixture(c.file, c.channels, c.type, pixels, c.colorSpace, c.gamma));
    ASSERT_EQ(source->colorSpace, ColorSpace::SRGB);
    const auto decoded = OpenImageLoader::decodeWithEmbeddedProfile(source);
    // The result is a new image and the source stays as it was, so others holding the source keep
    // the encoded pixels. Type, size and name carry over; only the colour space, the decoded mark
    // and the pixel values change.
    ASSERT_NE(decoded, source);
    EXPECT_EQ(decoded->colorSpace, ColorSpace::Linear);
    EXPECT_TRUE(decoded->isProfileDecoded);
    EXPECT_FALSE(source->isProfileDecoded);
    EXPECT_EQ(decoded->imageDataType, source->imageDataType);
    EXPECT_EQ(decoded->dataSize(), source->dataSize());
    EXPECT_EQ(decoded->name, source->name);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int ch = 0; ch < c.channels; ++ch) {
          // The expected value starts from what the source image really holds, not from the
          // pattern, so rounding done when the file was written does not count against decoding.
          const float stored = channelValue(*source, x, y, ch);
          EXPECT_NEAR(channelValue(*decoded, x, y, ch), c.decode(stored), c.tolerance) << x << "," << y << "," << ch;
        }
      }
    }
  }
}

TEST_F(OpenImageLoaderTest, DecodeWithoutAConversionCopiesThePixels) {
  // A colour space the library does not know, with no gamma: nothing to convert with, so the new
  // image must carry the source's pixels rather than an unfilled buffer.
  const auto source = load(writeFixture("bogus.png", 3, OIIO::TypeDesc::UINT16, patternPixels(3), "Bogus"));
  const auto decoded = OpenImageLoader::decodeWithEmbeddedProfile(source);
  ASSERT_NE(decoded, source);
  EXPECT_TRUE(decoded->isProfileDecoded);
  // The image is marked as decoded, yet its colour space stays sRGB because the values were not
  // made linear.
  EXPECT_EQ(decoded->colorSpace, ColorSpace::SRGB);
  ASSERT_EQ(decoded->dataSize(), source->dataSize());
  EXPECT_EQ(std::memcmp(decoded->data(), source->data(), source->dataSize()), 0);
}

// Images that came over the network name no file: their own description is used.
TEST_F(OpenImageLoaderTest, DecodeOfAReceivedImageReadsNoFile) {
  auto received = std::make_shared<Image>();
  // The name looks like a path but no such file exists, so an attempt to open it would fail and
  // could leave a warning, which the last check of this test looks for.
  received->name = path("not-there.png");
  received->width = width;
  received->height = height;
  received->depth = 1;
  received->channelCount = 1;
  received->bitsPerPixel = 16;
  received->imageDataType = ImageDataType::Int16;
  received->colorSpace = ColorSpace::SRGB;
  ASSERT_TRUE(received->allocateData(width * height * 2));
  // 32768 / 65535 is about 0.5, which the sRGB curve turns into about 0.214. Each pixel has one
  // 16-bit channel, hence the two bytes per pixel.
  const std::uint16_t half = 32768;
  for (int i = 0; i < width * height; ++i) std::memcpy(received->data() + i * 2, &half, 2);

  kalvo::test::LogCapture capture;
  const auto decoded = OpenImageLoader::decodeWithEmbeddedProfile(received);
  ASSERT_NE(decoded, received);
  EXPECT_EQ(decoded->colorSpace, ColorSpace::Linear);
  EXPECT_NEAR(channelValue(*decoded, 3, 2, 0), srgbToLinear(32768.0f / 65535), 1e-3f);
  EXPECT_FALSE(capture.contains(Level::Warning, "Could not")) << capture.text();
}

TEST_F(OpenImageLoaderTest, DecodeRefusesPixelsShorterThanTheirDescription) {
  auto received = std::make_shared<Image>();
  received->name = "short";
  received->width = width;
  received->height = height;
  received->channelCount = 3;
  received->bitsPerPixel = 48;
  received->imageDataType = ImageDataType::Int16;
  received->colorSpace = ColorSpace::SRGB;
  // The description asks for 4 * 3 * 48 / 8 = 72 bytes but only 10 are there. Converting would
  // read past the buffer, so the input comes back untouched, with a warning that gives both
  // numbers.
  ASSERT_TRUE(received->allocateData(10));
  kalvo::test::LogCapture capture;
  EXPECT_EQ(OpenImageLoader::decodeWithEmbeddedProfile(received), received);
  EXPECT_TRUE(capture.contains(Level::Warning, "image short holds 10 bytes of pixels, 72 needed")) << capture.text();
}

TEST_F(OpenImageLoaderTest, ApplyGammaRaisesEveryChannel) {
  struct Case {
    const char* label;
    ImageDataType type;
    int bitsPerChannel;
    float value;
    float tolerance;
  };
  // With a gamma of 2 the expected result is simply the square. In 8 bits, 128 / 255 squared is
  // about 0.252, which is stored as 64. In 16 bits the stored 32768 is slightly more than half,
  // and the tolerance of one step covers that.
  const Case cases[] = {
      {"8-bit", ImageDataType::Int8, 8, 128.0f / 255, 1.0f / 255},
      {"16-bit", ImageDataType::Int16, 16, 0.5f, 1.0f / 65535},
      {"half", ImageDataType::Half, 16, 0.5f, 1e-3f},
      {"float", ImageDataType::Float, 32, 0.5f, 1e-6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Image image;
    image.width = width;
    image.height = height;
    image.channelCount = 4;
    image.bitsPerPixel = 4 * c.bitsPerChannel;
    image.imageDataType = c.type;
    image.gamma = 2.0f;
    // The size follows from the fields set above, so they have to be filled in first; the float
    // case gets 4 * 3 * 128 / 8 = 192 bytes.
    ASSERT_TRUE(image.allocateData(image.expectedDataSize()));
    for (int i = 0; i < width * height * 4; ++i) {
      switch (c.type) {
        case ImageDataType::Int8: image.data()[i] = 128; break;
        case ImageDataType::Int16: {
          const std::uint16_t v = 32768;
          std::memcpy(image.data() + i * 2, &v, 2);
          break;
        }
        case ImageDataType::Half: {
          std::memcpy(image.data() + i * 2, &halfOfOneHalf, 2);
          break;
        }
        default: {
          const float v = 0.5f;
          std::memcpy(image.data() + i * 4, &v, 4);
        }
      }
    }
    // Source and destination are the same image, so the correction has to work in place. The
    // fourth channel is raised like the others, which the loop below checks.
    ASSERT_TRUE(m_loader.applyGamma(image, image));
    for (int ch = 0; ch < 4; ++ch) {
      EXPECT_NEAR(channelValue(image, 1, 2, ch), c.value * c.value, c.tolerance) << ch;
    }
  }
}

TEST_F(OpenImageLoaderTest, ApplyGammaChecksThePixelsAgainstTheDescription) {
  kalvo::test::LogCapture capture;
  Image image;
  image.name = "small";
  image.width = width;
  image.height = height;
  image.channelCount = 3;
  image.bitsPerPixel = 24;
  image.imageDataType = ImageDataType::Int8;
  image.gamma = 2.0f;
  EXPECT_FALSE(m_loader.applyGamma(image, image));  // no pixels: nothing to do
  // 8 bytes are held where 4 * 3 * 24 / 8 = 36 are needed.
  ASSERT_TRUE(image.allocateData(8));
  EXPECT_FALSE(m_loader.applyGamma(image, image));
  EXPECT_TRUE(capture.contains(Level::Warning, "image small holds 8 bytes of pixels, 36 needed")) << capture.text();

  // 20 bits cannot be shared evenly by three channels. The 8 bytes would also be too few for this
  // layout, yet it is the layout that has to be reported.
  image.bitsPerPixel = 20;
  EXPECT_FALSE(m_loader.applyGamma(image, image));
  EXPECT_TRUE(capture.contains(Level::Warning, "unsupported pixel layout of image small")) << capture.text();
}

TEST_F(OpenImageLoaderTest, SavedFilesReadBack) {
  struct Case {
    const char* file;
    int channels;
    bool isFloat;
    float tolerance;
  };
  // Some names occur twice with different channel counts, so the second save replaces a file that
  // this loader has already read. The channel count check after loading would catch a stale copy
  // of the first.
  const Case cases[] = {
      {"out.png", 4, false, 0.0f}, {"out.png", 3, false, 0.0f},  {"out.exr", 4, true, 0.0f},
      {"out.exr", 3, true, 0.0f},  {"out.hdr", 3, true, 0.01f},  {"out.tif", 1, false, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " " << c.channels);
    auto values = patternPixels(c.channels);
    if (c.channels == 4) {
      // Alpha is made opaque because colours are multiplied by alpha on reading, which would
      // change them for any smaller value.
      for (std::size_t i = 3; i < values.size(); i += 4) values[i] = 1.0f;
    }
    const auto bytes = toBytes(values);
    // Both branches need a common type, and float and byte pointers have none, so one side is cast
    // to a void pointer. The isFloat flag then tells saveImage how to read the buffer.
    const void* pixels = c.isFloat ? static_cast<const void*>(values.data()) : bytes.data();
    ASSERT_TRUE(OpenImageLoader::saveImage(path(c.file), pixels, width, height, c.channels, c.isFloat, false, false));
    const auto image = load(path(c.file));
    ASSERT_EQ(image->channelCount, c.channels);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int ch = 0; ch < c.channels; ++ch) {
          const std::size_t i = (y * width + x) * c.channels + ch;
          const float expected = c.isFloat ? values[i] : bytes[i] / 255.0f;
          // The HDR tolerance is relative to the value, 0.005 at 0.5, with a floor of 1e-6 for the
          // other formats, whose own tolerance is 0.
          EXPECT_NEAR(channelValue(*image, x, y, ch), expected, std::max(1e-6f, c.tolerance * expected))
              << x << "," << y << "," << ch;
        }
      }
    }
  }
}

TEST_F(OpenImageLoaderTest, SavingSwapsAndFlipsWhenAsked) {
  const auto bytes = toBytes(patternPixels(4));
  ASSERT_TRUE(OpenImageLoader::saveImage(path("swapped.png"), bytes.data(), width, height, 4, false, true, true));
  const auto image = load(path("swapped.png"));
  constexpr int source[] = {2, 1, 0, 3};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int ch = 0; ch < 4; ++ch) {
        // Finds the buffer byte that belongs to a position in the loaded image. Row 0 maps to row
        // 2 and channel 0 to channel 2, so (0, 0, 0) gives ((3 - 1 - 0) * 4 + 0) * 4 + 2 = 34.
        const std::size_t i = ((height - 1 - y) * width + x) * 4 + source[ch];
        // Alpha below 1 is associated on reading: compare the alpha channel, and colours only where opaque.
        if (ch == 3 || bytes[((height - 1 - y) * width + x) * 4 + 3] == 255) {
          EXPECT_EQ(image->data()[(y * width + x) * 4 + ch], bytes[i]) << x << "," << y << "," << ch;
        }
      }
    }
  }
}

TEST_F(OpenImageLoaderTest, FourChannelsIntoAFormatWithoutAlphaKeepTheColour) {
  // With the file declared as three channels, handing over the four-channel buffer would shift
  // every pixel after the first; a flat colour makes that show through JPEG's losses.
  std::vector<std::uint8_t> rgba;
  // Read as three channels, this buffer would give a second pixel of 255, 200, 100 instead of 200,
  // 100, 50, far outside the four steps allowed below.
  for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {200, 100, 50, 255});
  for (const char* file : {"rgba.jpg", "rgba.hdr"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(OpenImageLoader::saveImage(path(file), rgba.data(), width, height, 4, false, false, false));
    const auto image = load(path(file));
    ASSERT_EQ(image->channelCount, 3);
    for (int i = 0; i < width * height; ++i) {
      for (int ch = 0; ch < 3; ++ch) {
        EXPECT_NEAR(channelValue(*image, i % width, i / width, ch), rgba[ch] / 255.0f, 4.0f / 255) << i << "," << ch;
      }
    }
  }
}

TEST_F(OpenImageLoaderTest, SaveFailuresAreReported) {
  const auto bytes = toBytes(patternPixels(3));
  struct Case {
    const char* label;
    std::string path;
    const void* pixels;
    int channels;
    const char* message;
  };
  // Each row breaks one precondition: a known file type, a pixel pointer, at least one channel,
  // and a folder that exists, since saving does not create one. The message tells which check
  // refused the call.
  const Case cases[] = {
      {"unknown type", path("out.unknownformat"), bytes.data(), 3, "no writer for this file type"},
      {"no pixels", path("none.png"), nullptr, 3, "no pixels of 4x3 x 3"},
      {"no channels", path("none.png"), bytes.data(), 0, "no pixels of 4x3 x 0"},
      {"missing folder", path("no/such/folder.png"), bytes.data(), 3, "Could not open image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    kalvo::test::LogCapture capture;
    EXPECT_FALSE(OpenImageLoader::saveImage(c.path, c.pixels, width, height, c.channels, false, false, false));
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
  }
}

TEST_F(OpenImageLoaderTest, EncodesIntoMemoryWithoutFiles) {
  const auto values = patternPixels(3);
  const auto bytes = toBytes(values);
  // The working directory is shared by the whole process, so it is remembered here and put back at
  // the end, before TearDown removes the temporary folder.
  const auto folder = std::filesystem::current_path();
  ASSERT_EQ(chdir(m_folder.c_str()), 0);  // any file written would land here

  struct Case {
    const char* extension;
    bool isFloat;
    std::vector<std::uint8_t> magic;
    float tolerance;  // relative; JPEG's losses on this pattern are too large to compare pixels
  };
  const Case cases[] = {
      {"png", false, {0x89, 'P', 'N', 'G'}, 0.0f},
      {"jpg", false, {0xFF, 0xD8, 0xFF}, -1.0f},
      {"exr", true, {0x76, 0x2F, 0x31, 0x01}, 0.0f},
      {"hdr", true, {'#', '?'}, 0.01f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    const void* pixels = c.isFloat ? static_cast<const void*>(values.data()) : bytes.data();
    // The last argument flips the rows, which is why the comparison below reads the source from
    // row height - 1 - y.
    const auto encoded = encodeImageToMemory(c.extension, pixels, width, height, 3, c.isFloat, false, true);
    ASSERT_TRUE(encoded);
    // The result has to be at least as long as the signature, because the comparison after it
    // reads that many bytes without checking.
    ASSERT_GE(encoded->size(), c.magic.size());
    EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), encoded->begin()));
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));

    // Store the bytes to check them with the loader; the image was flipped on the way in.
    const auto file = path(std::string("check.") + c.extension);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(encoded->data()), encoded->size());
    const auto image = load(file);
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    EXPECT_EQ(image->channelCount, 3);
    // A negative tolerance, as in the jpg row, skips the pixel comparison; the signature and
    // dimensions are still checked.
    for (int y = 0; y < height && c.tolerance >= 0.0f; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::size_t i = ((height - 1 - y) * width + x) * 3;
        const float expected = c.isFloat ? values[i] : bytes[i] / 255.0f;
        // The relative tolerance treats values below 0.1 as 0.1, so a dark value such as 11 / 255
        // may still be off by 0.001 in the HDR case.
        EXPECT_NEAR(channelValue(*image, x, y, 0), expected, std::max(1e-6f, c.tolerance * std::max(expected, 0.1f)))
            << x << "," << y;
      }
    }
    // Removed so that the folder is empty again when the next round checks that encoding wrote
    // nothing.
    std::filesystem::remove(file);
  }

  kalvo::test::LogCapture capture;
  // An unknown extension and a null pixel pointer both give an empty result, and neither leaves a
  // file behind.
  EXPECT_FALSE(encodeImageToMemory("unknownformat", bytes.data(), width, height, 3, false, false, false));
  EXPECT_FALSE(encodeImageToMemory("png", nullptr, width, height, 3, false, false, false));
  EXPECT_TRUE(capture.contains(Level::Warning, "Could not encode image as unknownformat")) << capture.text();
  EXPECT_TRUE(std::filesystem::is_empty(m_folder));
  ASSERT_EQ(chdir(folder.c_str()), 0);
}

}  // namespace
}  // namespace quillo::imageio
