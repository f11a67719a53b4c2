#include "host/draw/BaseBitmap.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/imageio/OpenImageLoader.h"
#include "detail/HostTest.h"
#include "host/draw/ColorProfileConvert.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace kvhost {
namespace {

using BaseBitmapTest = test::ScenarioTest;

struct BitmapDeleter {
  void operator()(BaseBitmap* bitmap) const { BaseBitmap::Free(bitmap); }
};
using Bitmap = std::unique_ptr<BaseBitmap, BitmapDeleter>;
Bitmap alloc() { return Bitmap(BaseBitmap::Alloc()); }

Filename nameOf(const std::filesystem::path& path) { return Filename(String(path.string())); }

// An image file the test writes: 3 × 2 pixels whose first channel rises along the row.
std::filesystem::path writeImage(const kalvo::test::ScratchFolder& folder, const std::string& name, int channels,
                                 bool isFloat) {
  const int width = 3;
  const int height = 2;
  std::vector<std::uint8_t> bytes;
  std::vector<float> floats;
  for (int p = 0; p < width * height; ++p) {
    for (int c = 0; c < channels; ++c) {
      const int value = c == 0 ? 40 * p : (c == 3 ? 255 : 100);
      bytes.push_back(static_cast<std::uint8_t>(value));
      floats.push_back(value / 255.0f);
    }
  }
  const auto path = folder.file(name);
  EXPECT_TRUE(quillo::imageio::OpenImageLoader::saveImage(
      path.string(), isFloat ? static_cast<const void*>(floats.data()) : bytes.data(), width, height, channels, isFloat,
      false, false));
  return path;
}

TEST_F(BaseBitmapTest, FilesLoadWithTheirSizeDepthModeAndProfile) {
  kalvo::test::ScratchFolder folder;
  struct Case {
    const char* file;
    int channels;
    bool isFloat;
    Int32 mode;
    Int32 bits;
    ColorProfileKind profile;
  };
  const Case cases[] = {
      {"rgba.png", 4, false, kColorModeARGB, 32, ColorProfileKind::SRGB},
      {"grey.png", 1, false, kColorModeGray, 8, ColorProfileKind::SGray},
      {"rgb.tif", 3, false, kColorModeRGB, 24, ColorProfileKind::SRGB},
      {"rgb.jpg", 3, false, kColorModeRGB, 24, ColorProfileKind::SRGB},
      {"rgba.exr", 4, true, kColorModeARGBF, 128, ColorProfileKind::LinearRGB},
      {"rgb.hdr", 3, true, kColorModeRGBF, 96, ColorProfileKind::LinearRGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = writeImage(folder, c.file, c.channels, c.isFloat);
    Bitmap bitmap = alloc();
    ASSERT_EQ(bitmap->Init(nameOf(path)), kImageResultOk);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(bitmap->GetHeight(), 2);
    EXPECT_EQ(bitmap->GetColorMode(), c.mode);
    EXPECT_EQ(bitmap->GetBitsPerPixel(), c.bits);
    ASSERT_NE(bitmap->GetColorProfile(), nullptr);
    EXPECT_EQ(bitmap->GetColorProfile()->kind(), c.profile);
    EXPECT_EQ(bitmap->sourceFile(), nameOf(path));
    // The last pixel of the top row, read as float RGB: its first channel was 80 of 255 (HDR keeps
    // 8 bits of mantissa; JPEG's compression of so small an image keeps nothing exact).
    Float32 pixel[3] = {};
    ASSERT_TRUE(bitmap->GetPixelCnt(2, 0, 1, reinterpret_cast<UChar*>(pixel), sizeof pixel, kColorModeRGBF));
    if (!std::string(c.file).ends_with(".jpg")) {
      EXPECT_NEAR(pixel[0], 80.0 / 255.0, 0.005);
    }
  }
  // Frame 0 is the first frame as -1 is.
  Bitmap bitmap = alloc();
  EXPECT_EQ(bitmap->Init(nameOf(folder.file("rgba.png")), 0), kImageResultOk);
}

TEST_F(BaseBitmapTest, FilesThatDoNotLoadAnswerTheirCodeAndLeaveTheBitmapEmpty) {
  kalvo::test::ScratchFolder folder;
  const auto good = writeImage(folder, "good.png", 3, false);
  const std::string png = kalvo::test::ScratchFolder::read(good);
  const auto damaged = folder.write("damaged.png", png.substr(0, 40) + std::string(200, '\x5a'));
  const auto text = folder.write("text.png", "not an image at all");
  const auto empty = folder.write("empty.png", "");
  std::filesystem::create_directory(folder.file("folder.png"));
  struct Case {
    const char* what;
    Filename name;
    Int32 frame;
    Int32 result;
  };
  const Case cases[] = {
      {"missing file", nameOf(folder.file("missing.png")), -1, kImageResultNoSuchFile},
      {"empty name", Filename(), -1, kImageResultNoSuchFile},
      {"damaged file", nameOf(damaged), -1, kImageResultFileStructure},
      {"text file", nameOf(text), -1, kImageResultWrongType},
      {"empty file", nameOf(empty), -1, kImageResultWrongType},
      {"a folder", nameOf(folder.file("folder.png")), -1, kImageResultFileError},
      {"a frame it lacks", nameOf(good), 3, kImageResultParameterError},
      {"a frame below -1", nameOf(good), -2, kImageResultParameterError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kalvo::test::LogCapture log;
    Bitmap bitmap = alloc();
    ASSERT_EQ(bitmap->Init(3, 3, 24), kImageResultOk);
    EXPECT_EQ(bitmap->Init(c.name, c.frame), c.result);
    EXPECT_EQ(bitmap->GetWidth(), 0);
    EXPECT_EQ(bitmap->GetColorMode(), 0);
    EXPECT_EQ(bitmap->GetColorProfile(), nullptr);
    EXPECT_EQ(bitmap->GetBitsPerPixel(), 0);
    EXPECT_TRUE(log.contains("[Host] BaseBitmap::Init")) << log.text();
  }
  // Without an image reader the host cannot load anything.
  ImageFiles::install(nullptr);
  Bitmap bitmap = alloc();
  EXPECT_EQ(bitmap->Init(nameOf(good)), kImageResultUnknown);
}

TEST_F(BaseBitmapTest, TheTestHostForcesEveryResultForAllFilesOrForOne) {
  kalvo::test::ScratchFolder folder;
  const auto first = writeImage(folder, "first.png", 3, false);
  const auto second = writeImage(folder, "second.png", 3, false);
  for (Int32 code = -1; code >= -8; --code) {
    SCOPED_TRACE(code);
    host.forceImageResult(code);
    Bitmap bitmap = alloc();
    EXPECT_EQ(bitmap->Init(nameOf(first)), code);
  }
  host.forceImageResult(std::nullopt);
  host.forceImageResultFor(nameOf(second), kImageResultThreadCancelled);
  Bitmap bitmap = alloc();
  EXPECT_EQ(bitmap->Init(nameOf(first)), kImageResultOk);
  EXPECT_EQ(bitmap->Init(nameOf(second)), kImageResultThreadCancelled);
  host.forceImageResultFor(nameOf(second), std::nullopt);
  EXPECT_EQ(bitmap->Init(nameOf(second)), kImageResultOk);
  // Allocation refused.
  host.refuseBitmapAllocation();
  EXPECT_EQ(BaseBitmap::Alloc(), nullptr);
}

TEST_F(BaseBitmapTest, RastersOfEveryDepth) {
  struct Case {
    Int32 depth;
    Int32 mode;
    ColorProfileKind profile;
  };
  const Case cases[] = {
      {8, kColorModeGray, ColorProfileKind::SGray},   {16, kColorModeGrayW, ColorProfileKind::SGray},
      {24, kColorModeRGB, ColorProfileKind::SRGB},    {32, kColorModeARGB, ColorProfileKind::SRGB},
      {48, kColorModeRGBW, ColorProfileKind::SRGB},   {64, kColorModeARGBW, ColorProfileKind::SRGB},
      {96, kColorModeRGBF, ColorProfileKind::SRGB},   {128, kColorModeARGBF, ColorProfileKind::SRGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    Bitmap bitmap = alloc();
    ASSERT_EQ(bitmap->Init(5, 4, c.depth), kImageResultOk);
    EXPECT_EQ(bitmap->GetWidth(), 5);
    EXPECT_EQ(bitmap->GetHeight(), 4);
    EXPECT_EQ(bitmap->GetBitsPerPixel(), c.depth);
    EXPECT_EQ(bitmap->GetColorMode(), c.mode);
    EXPECT_EQ(bitmap->GetColorProfile()->kind(), c.profile);
  }
  Bitmap bitmap = alloc();
  EXPECT_EQ(bitmap->Init(0, 0, 32), kImageResultOk);  // an empty raster
  EXPECT_EQ(bitmap->Init(4, 4, 12), kImageResultParameterError);
  EXPECT_EQ(bitmap->Init(-1, 4, 24), kImageResultParameterError);
  EXPECT_EQ(bitmap->Init(1 << 20, 1 << 20, 128), kImageResultOutOfMemory);
  EXPECT_EQ(bitmap->GetWidth(), 0);
  // A fixture's mode: the float grey and alpha mode, and a code that is no mode.
  ASSERT_EQ(bitmap->initWithColorMode(2, 2, kColorModeAGrayF), kImageResultOk);
  EXPECT_EQ(bitmap->GetBitsPerPixel(), 64);
  ASSERT_EQ(bitmap->initWithColorMode(2, 2, 99), kImageResultOk);
  EXPECT_EQ(bitmap->GetColorMode(), 99);
  EXPECT_EQ(bitmap->GetBitsPerPixel(), 0);
  UChar buffer[16] = {};
  EXPECT_FALSE(bitmap->GetPixelCnt(0, 0, 1, buffer, 16, kColorModeRGB));
}

static_assert(std::endian::native == std::endian::little, "the 16-bit case below is written little-endian");

// A float RGB bitmap with one row of values, in the sRGB profile.
Bitmap floatRow(std::initializer_list<Float32> values) {
  Bitmap bitmap = alloc();
  const std::vector<Float32> row(values);
  EXPECT_EQ(bitmap->Init(static_cast<Int32>(row.size() / 3), 2, 96), kImageResultOk);
  for (Int32 y = 0; y < 2; ++y) {
    EXPECT_TRUE(bitmap->SetPixelCnt(0, y, bitmap->GetWidth(), reinterpret_cast<const UChar*>(row.data()), 12,
                                    kColorModeRGBF));
  }
  return bitmap;
}

TEST_F(BaseBitmapTest, RowsReadWithAndWithoutAProfileConversion) {
  Bitmap bitmap = floatRow({0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.25f});
  std::unique_ptr<ColorProfileConvert, void (*)(ColorProfileConvert*)> conversion(
      ColorProfileConvert::Alloc(), [](ColorProfileConvert* c) { ColorProfileConvert::Free(c); });
  ASSERT_TRUE(conversion->PrepareTransform(kColorModeRGBF, bitmap->GetColorProfile(), kColorModeRGBF,
                                           &ColorProfile::GetDefaultLinearRGB(), false));
  for (Int32 y = 0; y < bitmap->GetHeight(); ++y) {
    SCOPED_TRACE(y);
    Float32 plain[6] = {};
    Float32 linear[6] = {};
    ASSERT_TRUE(bitmap->GetPixelCnt(0, y, 2, reinterpret_cast<UChar*>(plain), 12, kColorModeRGBF));
    ASSERT_TRUE(bitmap->GetPixelCnt(0, y, 2, reinterpret_cast<UChar*>(linear), 12, kColorModeRGBF, 0,
                                    conversion.get()));
    EXPECT_FLOAT_EQ(plain[0], 0.5f);
    EXPECT_NEAR(linear[0], 0.2140, 1e-4);  // sRGB 0.5
    EXPECT_NEAR(linear[2], 0.2140, 1e-4);
    EXPECT_FLOAT_EQ(linear[3], 1.0f);
    EXPECT_FLOAT_EQ(linear[4], 0.0f);
    EXPECT_NEAR(linear[5], 0.0508760, 1e-6);  // sRGB 0.25
  }
  // Back the other way, into 8 bits with BGR order: linear 0.2140 is sRGB 0.5, 128 of 255.
  Bitmap linearBitmap = floatRow({0.21404114f, 0.0f, 1.0f});
  ASSERT_TRUE(linearBitmap->SetColorProfile(ColorProfile::GetDefaultLinearRGB()));
  ASSERT_TRUE(conversion->PrepareTransform(kColorModeRGBF, linearBitmap->GetColorProfile(), kColorModeRGB,
                                           &ColorProfile::GetDefaultSRGB(), true));
  UChar bgr[3] = {};
  ASSERT_TRUE(linearBitmap->GetPixelCnt(0, 1, 1, bgr, 3, kColorModeRGB, 0, conversion.get()));
  EXPECT_EQ(bgr[0], 255);
  EXPECT_EQ(bgr[1], 0);
  EXPECT_EQ(bgr[2], 128);
  // Colour to grey through the profiles is the luminance of the linear values.
  ASSERT_TRUE(conversion->PrepareTransform(kColorModeRGBF, linearBitmap->GetColorProfile(), kColorModeGrayF,
                                           &ColorProfile::GetDefaultLinearGray(), false));
  Float32 grey = 0.0f;
  ASSERT_TRUE(linearBitmap->GetPixelCnt(0, 0, 1, reinterpret_cast<UChar*>(&grey), 4, kColorModeGrayF, 0,
                                        conversion.get()));
  EXPECT_NEAR(grey, 0.2126 * 0.21404114 + 0.0722, 1e-6);
}

TEST_F(BaseBitmapTest, RunsConvertBetweenModesWithTheCallersStep) {
  Bitmap bitmap = alloc();
  ASSERT_EQ(bitmap->Init(3, 1, 32), kImageResultOk);
  const UChar argb[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0};
  ASSERT_TRUE(bitmap->SetPixelCnt(0, 0, 3, argb, 4, kColorModeARGB));
  struct Case {
    const char* what;
    Int32 mode;
    Int32 step;
    std::vector<UChar> expected;  // the buffer after the read; 0xEE where nothing was written
  };
  const Case cases[] = {
      {"own mode", kColorModeARGB, 4, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}},
      {"alpha dropped, a step of 5", kColorModeRGB, 5,
       {255, 0, 0, 0xEE, 0xEE, 0, 255, 0, 0xEE, 0xEE, 0, 0, 255, 0xEE, 0xEE}},
      {"to grey: the luminance", kColorModeGray, 1, {54, 182, 18}},
      // 0.2126, 0.7152 and 0.0722 of 65535 are 13933, 46871 and 4732 (machine order, little-endian).
      {"to 16-bit grey", kColorModeGrayW, 2, {0x6D, 0x36, 0x17, 0xB7, 0x7C, 0x12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UChar> buffer(c.expected.size(), 0xEE);
    ASSERT_TRUE(bitmap->GetPixelCnt(0, 0, 3, buffer.data(), c.step, c.mode));
    EXPECT_EQ(buffer, c.expected);
  }
  // Grey written into colour fills each channel; alpha becomes opaque when the source has none.
  const UChar grey[] = {7, 9};
  ASSERT_TRUE(bitmap->SetPixelCnt(1, 0, 2, grey, 1, kColorModeGray));
  UChar back[8] = {};
  ASSERT_TRUE(bitmap->GetPixelCnt(1, 0, 2, back, 4, kColorModeARGB));
  EXPECT_EQ(std::vector<UChar>(back, back + 8), (std::vector<UChar>{7, 7, 7, 255, 9, 9, 9, 255}));
}

TEST_F(BaseBitmapTest, RunsThatCannotBeServedAnswerFalseAndTouchNothing) {
  Bitmap bitmap = alloc();
  ASSERT_EQ(bitmap->Init(4, 2, 24), kImageResultOk);
  Bitmap empty = alloc();
  Bitmap cmyk = alloc();
  ASSERT_EQ(cmyk->initWithColorMode(4, 2, kColorModeCMYK), kImageResultOk);
  std::unique_ptr<ColorProfileConvert, void (*)(ColorProfileConvert*)> unprepared(
      ColorProfileConvert::Alloc(), [](ColorProfileConvert* c) { ColorProfileConvert::Free(c); });
  std::unique_ptr<ColorProfileConvert, void (*)(ColorProfileConvert*)> otherModes(
      ColorProfileConvert::Alloc(), [](ColorProfileConvert* c) { ColorProfileConvert::Free(c); });
  ASSERT_TRUE(otherModes->PrepareTransform(kColorModeRGBF, &ColorProfile::GetDefaultSRGB(), kColorModeRGBF,
                                           &ColorProfile::GetDefaultLinearRGB(), false));
  UChar buffer[64];
  struct Case {
    const char* what;
    const BaseBitmap* bitmap;
    Int32 x, y, count, step, mode;
    const ColorProfileConvert* conversion;
    UChar* target;
  };
  const Case cases[] = {
      {"null buffer", bitmap.get(), 0, 0, 1, 3, kColorModeRGB, nullptr, nullptr},
      {"negative count", bitmap.get(), 0, 0, -1, 3, kColorModeRGB, nullptr, buffer},
      {"past the row's end", bitmap.get(), 2, 0, 3, 3, kColorModeRGB, nullptr, buffer},
      {"x below 0", bitmap.get(), -1, 0, 1, 3, kColorModeRGB, nullptr, buffer},
      {"row below the bitmap", bitmap.get(), 0, 2, 1, 3, kColorModeRGB, nullptr, buffer},
      {"step smaller than a pixel", bitmap.get(), 0, 0, 2, 2, kColorModeRGB, nullptr, buffer},
      {"no colour mode", bitmap.get(), 0, 0, 1, 16, 77, nullptr, buffer},
      {"colour to CMYK", bitmap.get(), 0, 0, 1, 16, kColorModeCMYK, nullptr, buffer},
      {"CMYK to colour", cmyk.get(), 0, 0, 1, 16, kColorModeRGB, nullptr, buffer},
      {"an empty bitmap", empty.get(), 0, 0, 1, 3, kColorModeRGB, nullptr, buffer},
      {"an unprepared conversion", bitmap.get(), 0, 0, 1, 3, kColorModeRGB, unprepared.get(), buffer},
      {"a conversion for other modes", bitmap.get(), 0, 0, 1, 3, kColorModeRGB, otherModes.get(), buffer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_FALSE(c.bitmap->GetPixelCnt(c.x, c.y, c.count, c.target, c.step, c.mode, 0, c.conversion));
    EXPECT_EQ(buffer[0], 0xEE);
    if (c.conversion == nullptr && c.bitmap != empty.get()) {
      EXPECT_FALSE(const_cast<BaseBitmap*>(c.bitmap)->SetPixelCnt(c.x, c.y, c.count, c.target, c.step, c.mode));
    }
  }
  UChar pixel[3] = {};
  ASSERT_TRUE(bitmap->GetPixelCnt(0, 0, 4, buffer, 3, kColorModeRGB));
  EXPECT_EQ(std::vector<UChar>(buffer, buffer + 3), std::vector<UChar>(pixel, pixel + 3));  // still black
}

TEST_F(BaseBitmapTest, ConversionsThatCannotBePreparedSaySo) {
  ColorProfile custom;
  custom.setKind(ColorProfileKind::Other);
  struct Case {
    const char* what;
    Int32 sourceMode;
    const ColorProfile* source;
    Int32 destinationMode;
    const ColorProfile* destination;
  };
  const Case cases[] = {
      {"no source profile", kColorModeRGB, nullptr, kColorModeRGB, &ColorProfile::GetDefaultLinearRGB()},
      {"no destination profile", kColorModeRGB, &ColorProfile::GetDefaultSRGB(), kColorModeRGB, nullptr},
      {"a profile of its own", kColorModeRGB, &custom, kColorModeRGB, &ColorProfile::GetDefaultLinearRGB()},
      {"no colour mode", 0, &ColorProfile::GetDefaultSRGB(), kColorModeRGB, &ColorProfile::GetDefaultLinearRGB()},
      {"CMYK", kColorModeCMYK, &ColorProfile::GetDefaultSRGB(), kColorModeRGB, &ColorProfile::GetDefaultLinearRGB()},
  };
  ColorProfileConvert* conversion = ColorProfileConvert::Alloc();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kalvo::test::LogCapture log;
    EXPECT_FALSE(conversion->PrepareTransform(c.sourceMode, c.source, c.destinationMode, c.destination, false));
    EXPECT_FALSE(conversion->isPrepared());
    EXPECT_TRUE(log.contains("[Host] ColorProfileConvert::PrepareTransform")) << log.text();
  }
  // The test host can make every preparation fail, and a failed preparation undoes an earlier one.
  ASSERT_TRUE(conversion->PrepareTransform(kColorModeRGB, &ColorProfile::GetDefaultSRGB(), kColorModeRGB,
                                           &ColorProfile::GetDefaultLinearRGB(), false));
  host.refuseColorConversions();
  EXPECT_FALSE(conversion->PrepareTransform(kColorModeRGB, &ColorProfile::GetDefaultSRGB(), kColorModeRGB,
                                            &ColorProfile::GetDefaultLinearRGB(), false));
  EXPECT_FALSE(conversion->isPrepared());
  ColorProfileConvert::Free(conversion);
  EXPECT_EQ(conversion, nullptr);
}

}  // namespace
}  // namespace kvhost
