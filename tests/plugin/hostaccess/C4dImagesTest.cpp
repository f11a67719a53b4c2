/*
 * Checks the way from host bitmaps to the renderer's images, the choice of a host colour mode for
 * an image, and the loading of image files into bitmaps. Pixel cases are written as plain numbers:
 * bytesOf packs them into the bitmap's mode, toImage converts the bitmap, and valuesOf unpacks the
 * result for comparison. Bitmaps are filled from the top row while image buffers begin with the
 * bottom row, so the expected buffers have their rows swapped. The host scenario can refuse colour
 * conversions and bitmap allocation, which makes the failure paths reachable.
 */
#include "plugin/hostaccess/C4dImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "base/cg/Image.h"
#include "base/data/Profiler.h"
#include "base/imageio/OpenImageLoader.h"
#include "host/draw/BaseBitmap.h"
#include "host/draw/ColorProfileConvert.h"
#include "host/scenario/HostScenario.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using namespace kvhost;
using quillo::cg::ColorSpace;
using quillo::cg::Image;
using quillo::cg::ImageDataType;
using quillo::logging::Level;

class C4dImagesTest : public ::testing::Test {
protected:
  HostScenario host;
};

enum class Profile { None, SRGB, SGray, LinearRGB, Other };

const ColorProfile* profileOf(Profile which) {
  // Static because callers receive a pointer that has to outlive the call. It is a copy of the
  // default sRGB profile with another description, and the cases expect it to give
  // ColorSpace::NotSet, so the description alone is enough to lose the sRGB match.
  static const ColorProfile other = [] {
    ColorProfile profile = ColorProfile::GetDefaultSRGB();
    profile.SetInfo(kProfileInfoDescription, "Camera Log");
    return profile;
  }();
  switch (which) {
    case Profile::None: return nullptr;
    case Profile::SRGB: return &ColorProfile::GetDefaultSRGB();
    case Profile::SGray: return &ColorProfile::GetDefaultSGray();
    case Profile::LinearRGB: return &ColorProfile::GetDefaultLinearRGB();
    case Profile::Other: return &other;
  }
  return nullptr;
}

// The channel values of a pixel buffer of `type` (integers as stored, floats as they are).
std::vector<double> valuesOf(const std::uint8_t* data, std::size_t bytes, ImageDataType type) {
  std::vector<double> values;
  // The position advances by the size of the value just read, so the byte count has to be a
  // multiple of that size.
  for (std::size_t at = 0; at < bytes;) {
    if (type == ImageDataType::Int8) {
      values.push_back(data[at]);
      at += 1;
    } else if (type == ImageDataType::Int16) {
      std::uint16_t v = 0;
      // memcpy reads the value without requiring the byte buffer to be aligned for it.
      std::memcpy(&v, data + at, 2);
      values.push_back(v);
      at += 2;
    } else {
      // Types other than Int8 and Int16 are read as 32-bit floats, so a case may use only Float
      // besides those two.
      float v = 0.0f;
      std::memcpy(&v, data + at, 4);
      values.push_back(v);
      at += 4;
    }
  }
  return values;
}

// Channel values written as the bytes of a colour mode's pixels.
std::vector<UChar> bytesOf(const std::vector<double>& values, Int32 mode) {
  ColorModeLayout layout;
  EXPECT_TRUE(GetColorModeLayout(mode, layout));
  // The mode's layout decides the size: three values take 3 bytes in an 8-bit mode, 6 in a 16-bit
  // mode and 12 in a float mode.
  std::vector<UChar> bytes(values.size() * static_cast<std::size_t>(layout.bytesPerChannel));
  for (std::size_t i = 0; i < values.size(); ++i) {
    UChar* at = bytes.data() + i * static_cast<std::size_t>(layout.bytesPerChannel);
    if (layout.isFloat) {
      const auto v = static_cast<float>(values[i]);
      std::memcpy(at, &v, 4);
    } else if (layout.bytesPerChannel == 2) {
      const auto v = static_cast<std::uint16_t>(values[i]);
      std::memcpy(at, &v, 2);
    } else {
      *at = static_cast<UChar>(values[i]);
    }
  }
  return bytes;
}

TEST_F(C4dImagesTest, BitmapsBecomeImagesByColourModeAndProfile) {
  // The sRGB curve takes 0.5 to about 0.214 and leaves 0 and 1 where they are. In the converted
  // float case only the 0.5 colour channels change; the alpha of 0.25 is carried over as it is.
  const double srgbHalf = ColorProfileConvert::srgbToLinear(0.5);
  struct Case {
    const char* what;
    Int32 mode;
    Profile profile;
    Int32 width;
    std::vector<double> top, bottom;  // the bitmap's rows in its own mode
    // Makes the host decline to prepare a colour conversion. The pixels must then come through
    // unconverted, together with a warning.
    bool refuseConversions;
    Int32 channels;
    ImageDataType type;
    Int32 bitsPerPixel;
    ColorSpace colorSpace;
    // 2.4 goes with sRGB, and 1.0 with the linear and the unset colour space.
    float gamma;
    std::vector<double> buffer;  // the image's pixels, bottom row first
    const char* warning;
  };
  // Only float pixels with an sRGB profile are converted; 8-bit pixels keep their values and are
  // marked as sRGB. Ink values are subtracted from white: (0, 255, 0, 0) gives (255, 0, 255), and
  // full black ink gives (0, 0, 0). In the mode with alpha the fifth value follows the colour
  // untouched, so (0, 255, 0, 0, 128) becomes (255, 0, 255, 128).
  const Case cases[] = {
      {"8-bit RGB with sRGB", kColorModeRGB, Profile::SRGB, 2, {10, 20, 30, 40, 50, 60}, {70, 80, 90, 100, 110, 120},
       false, 3, ImageDataType::Int8, 24, ColorSpace::SRGB, 2.4f, {70, 80, 90, 100, 110, 120, 10, 20, 30, 40, 50, 60},
       nullptr},
      {"float RGBA with sRGB: converted to linear", kColorModeARGBF, Profile::SRGB, 1, {0.5, 0.5, 0.5, 0.25},
       {1, 0, 0.5, 1}, false, 4, ImageDataType::Float, 128, ColorSpace::Linear, 1.0f,
       {1, 0, srgbHalf, 1, srgbHalf, srgbHalf, srgbHalf, 0.25}, nullptr},
      {"float RGBA whose conversion cannot be prepared: as it is, in its profile's space", kColorModeARGBF,
       Profile::SRGB, 1, {0.5, 0.5, 0.5, 0.25}, {1, 0, 0.5, 1}, true, 4, ImageDataType::Float, 128, ColorSpace::SRGB,
       2.4f, {1, 0, 0.5, 1, 0.5, 0.5, 0.5, 0.25}, "could not be prepared"},
      {"float RGB of another profile, unconverted", kColorModeRGBF, Profile::Other, 1, {0.5, 0.5, 0.5}, {1, 1, 1},
       true, 3, ImageDataType::Float, 96, ColorSpace::NotSet, 1.0f, {1, 1, 1, 0.5, 0.5, 0.5}, "could not be prepared"},
      {"grey is linear whatever its profile", kColorModeGray, Profile::SGray, 2, {5, 6}, {9, 10}, false, 1,
       ImageDataType::Int8, 8, ColorSpace::Linear, 1.0f, {9, 10, 5, 6}, nullptr},
      {"grey and alpha: two channels in place", kColorModeAGray, Profile::SGray, 2, {7, 200, 8, 201}, {9, 100, 10, 101},
       false, 2, ImageDataType::Int8, 16, ColorSpace::Linear, 1.0f, {9, 100, 10, 101, 7, 200, 8, 201}, nullptr},
      {"16-bit grey and alpha", kColorModeAGrayW, Profile::SGray, 1, {1000, 65535}, {2000, 3}, false, 2,
       ImageDataType::Int16, 32, ColorSpace::Linear, 1.0f, {2000, 3, 1000, 65535}, nullptr},
      {"alpha mask", kColorModeAMask, Profile::SGray, 1, {1, 2}, {3, 4}, false, 2, ImageDataType::Int8, 16,
       ColorSpace::Linear, 1.0f, {3, 4, 1, 2}, nullptr},
      {"float grey", kColorModeGrayF, Profile::SGray, 1, {0.5}, {0.25}, false, 1, ImageDataType::Float, 32,
       ColorSpace::Linear, 1.0f, {0.25, 0.5}, nullptr},
      {"CMYK inks as colour", kColorModeCMYK, Profile::SRGB, 2, {255, 0, 0, 0, 0, 0, 0, 255}, {0, 0, 0, 0, 0, 255, 0, 0},
       false, 3, ImageDataType::Int8, 24, ColorSpace::SRGB, 2.4f, {255, 255, 255, 255, 0, 255, 0, 255, 255, 0, 0, 0},
       nullptr},
      {"ACMYK with alpha", kColorModeACMYK, Profile::SRGB, 1, {0, 255, 0, 0, 128}, {0, 0, 0, 0, 7}, false, 4,
       ImageDataType::Int8, 32, ColorSpace::SRGB, 2.4f, {255, 255, 255, 7, 255, 0, 255, 128}, nullptr},
      {"16-bit RGB of another profile", kColorModeRGBW, Profile::Other, 1, {1, 2, 3}, {4, 5, 6}, false, 3,
       ImageDataType::Int16, 48, ColorSpace::NotSet, 1.0f, {4, 5, 6, 1, 2, 3}, nullptr},
      {"8-bit RGBA with the linear profile", kColorModeARGB, Profile::LinearRGB, 1, {1, 2, 3, 4}, {5, 6, 7, 8}, false,
       4, ImageDataType::Int8, 32, ColorSpace::Linear, 1.0f, {5, 6, 7, 8, 1, 2, 3, 4}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set for each case in both directions, so a refusal does not carry over to the next one.
    host.refuseColorConversions(c.refuseConversions);
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    ASSERT_EQ(bitmap->initWithColorMode(c.width, 2, c.mode), kImageResultOk);
    // Profile::None would give a null pointer here, so the cases have to name a real profile.
    ASSERT_TRUE(bitmap->SetColorProfile(*profileOf(c.profile)));
    const std::vector<UChar> top = bytesOf(c.top, c.mode);
    const std::vector<UChar> bottom = bytesOf(c.bottom, c.mode);
    // The bytes from one pixel to the next: a row of two 8-bit RGB pixels has 6 bytes, which gives
    // 3.
    const auto step = static_cast<Int32>(top.size() / static_cast<std::size_t>(c.width));
    ASSERT_TRUE(bitmap->SetPixelCnt(0, 0, c.width, top.data(), step, c.mode));
    ASSERT_TRUE(bitmap->SetPixelCnt(0, 1, c.width, bottom.data(), step, c.mode));
    // The capture starts once the bitmap is ready, so the warning checks cover the conversion
    // alone.
    kalvo::test::LogCapture log;

    const std::shared_ptr<Image> image = C4dHelper::toImage(bitmap);
    // The bitmap is freed before the pixels are read, so the image must hold its own copy. Freeing
    // it ahead of the assertions also releases it when one of them ends the test.
    BaseBitmap::Free(bitmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->depth, 0);
    EXPECT_EQ(image->name, "");
    EXPECT_FALSE(image->isRgbInversed);
    EXPECT_EQ(image->channelCount, c.channels);
    EXPECT_EQ(image->imageDataType, c.type);
    EXPECT_EQ(image->bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(image->colorSpace, c.colorSpace);
    EXPECT_EQ(image->gamma, c.gamma);
    // The rows are packed without padding: 24 bits for two pixels in two rows make 3 * 2 * 2 = 12
    // bytes. A different size stops the test before valuesOf reads the buffer.
    ASSERT_EQ(image->dataSize(), static_cast<std::uint64_t>(c.bitsPerPixel / 8 * c.width * 2));
    const std::vector<double> values = valuesOf(image->data(), image->dataSize(), c.type);
    ASSERT_EQ(values.size(), c.buffer.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_NEAR(values[i], c.buffer[i], 1e-6) << "value " << i;
    }
    if (c.warning != nullptr) {
      EXPECT_TRUE(log.contains(Level::Warning, c.warning)) << log.text();
    } else {
      EXPECT_FALSE(log.contains(Level::Warning, "")) << log.text();
    }
  }
}

TEST_F(C4dImagesTest, ProfilesAreLoggedAndModesWithoutAnImageRefused) {
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  ASSERT_EQ(bitmap->initWithColorMode(1, 1, kColorModeRGB), kImageResultOk);
  ASSERT_TRUE(bitmap->SetColorProfile(ColorProfile::GetDefaultLinearRGB()));
  {
    kalvo::test::LogCapture log;
    ASSERT_NE(C4dHelper::toImage(bitmap), nullptr);
    EXPECT_TRUE(log.contains(Level::Debug, "Image Color Profile: \n    Description: Linear RGB\n    vendor:kvhost\n"
                                           "    model:Linear RGB\n    copyright: No copyright, use freely"))
        << log.text();
    EXPECT_TRUE(log.contains(Level::Debug, "Image is already in linear space!"));
  }
  bool timed = false;
  // The logger belongs to a shared Profiler instance and may hold entries of other work, so the
  // conversion is looked up by name and category.
  for (const auto& entry : quillo::data::Profiler::instance().getDefaultTimelineLogger().getEntries()) {
    timed = timed || (entry->name == "convert-image" && entry->category == "parsing");
  }
  EXPECT_TRUE(timed);
  BaseBitmap::Free(bitmap);

  // The host accepts these modes when the bitmap is made, so the refusal comes from toImage. The
  // ink modes are converted at 8 bits only; the 16-bit and float variants give no image.
  for (const Int32 mode : {kColorModeCMYKW, kColorModeACMYKF, 77}) {
    SCOPED_TRACE(mode);
    BaseBitmap* other = BaseBitmap::Alloc();
    ASSERT_EQ(other->initWithColorMode(2, 2, mode), kImageResultOk);
    kalvo::test::LogCapture log;
    EXPECT_EQ(C4dHelper::toImage(other), nullptr);
    EXPECT_TRUE(log.contains(Level::Warning, "Illegal color mode for Bitmap!"));
    BaseBitmap::Free(other);
  }
  EXPECT_EQ(C4dHelper::toImage(nullptr), nullptr);
}

TEST_F(C4dImagesTest, ColourModesForImages) {
  struct Case {
    const char* what;
    ImageDataType type;
    Int32 channels;
    Int32 bitsPerPixel;
    bool ignoreAlpha;
    Int32 mode;
    const char* warning;
  };
  // Half and double images share the modes of float images. Ignoring alpha turns a four-channel
  // image into its three-channel mode, so 5 becomes 4, 21 becomes 20 and 37 becomes 36. Mode 0
  // means that there is no match: one and two channels give it silently, while 32-bit integers and
  // an image without channels also log a warning.
  const Case cases[] = {
      {"float RGB", ImageDataType::Float, 3, 96, false, 36, nullptr},
      {"float RGBA", ImageDataType::Float, 4, 128, false, 37, nullptr},
      {"float RGBA, alpha ignored", ImageDataType::Float, 4, 128, true, 36, nullptr},
      {"half RGBA", ImageDataType::Half, 4, 64, false, 37, nullptr},
      {"double RGB", ImageDataType::Double, 3, 192, false, 36, nullptr},
      {"float grey", ImageDataType::Float, 1, 32, false, 0, nullptr},
      {"8-bit RGB", ImageDataType::Int8, 3, 24, false, 4, nullptr},
      {"8-bit RGBA", ImageDataType::Int8, 4, 32, false, 5, nullptr},
      {"8-bit RGBA, alpha ignored", ImageDataType::Int8, 4, 32, true, 4, nullptr},
      {"8-bit grey and alpha", ImageDataType::Int8, 2, 16, false, 0, nullptr},
      {"16-bit RGB", ImageDataType::Int16, 3, 48, false, 20, nullptr},
      {"16-bit RGBA", ImageDataType::Int16, 4, 64, false, 21, nullptr},
      {"16-bit RGBA, alpha ignored", ImageDataType::Int16, 4, 64, true, 20, nullptr},
      {"32-bit integer RGB", ImageDataType::Int32, 3, 96, false, 0,
       "Unknown ColorMode for Image: 3 channels, int, 96 bpp"},
      {"no channels", ImageDataType::Int8, 0, 24, false, 0, "Unknown ColorMode for Image: 0 channels, int, 24 bpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image image;
    // Only these three format fields are filled in and no pixels are supplied, so the mode has to
    // follow from them alone.
    image.imageDataType = c.type;
    image.channelCount = c.channels;
    image.bitsPerPixel = c.bitsPerPixel;
    kalvo::test::LogCapture log;
    EXPECT_EQ(C4dHelper::colorMode(&image, c.ignoreAlpha), c.mode);
    if (c.warning != nullptr) {
      EXPECT_TRUE(log.contains(Level::Warning, c.warning)) << log.text();
    } else {
      EXPECT_FALSE(log.contains(Level::Warning, "")) << log.text();
    }
  }
  EXPECT_EQ(C4dHelper::colorMode(nullptr, false), 0);
}

TEST_F(C4dImagesTest, FilesLoadIntoBitmapsOrSayWhyNot) {
  kalvo::test::ScratchFolder scratch;
  const std::string png = scratch.file("wood.png").string();
  // Four by two pixels with three channels of one byte each, 24 bytes in all.
  const std::vector<std::uint8_t> pixels(4 * 2 * 3, 90);
  ASSERT_TRUE(quillo::imageio::OpenImageLoader::saveImage(png, pixels.data(), 4, 2, 3, false, false, false));
  const C4dHelper::BitmapPointer loaded = C4dHelper::loadBitmapFile(png);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetWidth(), 4);
  EXPECT_EQ(loaded->GetHeight(), 2);

  kalvo::test::LogCapture log;
  // The path lies in the scratch folder but is never written, so the load fails on the missing
  // file, and the warning must name both the path and the host's cause.
  const std::string missing = scratch.file("missing.png").string();
  EXPECT_EQ(C4dHelper::loadBitmapFile(missing), nullptr);
  EXPECT_TRUE(log.contains(Level::Warning,
                           "Could not send image! Name: '" + missing + "', C4D cause: Image does not exist"))
      << log.text();
  // Comes last and uses the file that loaded a moment ago, so the null answer can be put down to
  // the refused allocation and not to the file.
  host.refuseBitmapAllocation();
  EXPECT_EQ(C4dHelper::loadBitmapFile(png), nullptr);
  EXPECT_TRUE(log.contains(Level::Warning, "Could not allocate BaseBitmap!"));
}

}  // namespace
}  // namespace pryden
