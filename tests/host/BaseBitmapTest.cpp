/*
 * Tests the host's bitmap class from loading and creation through pixel runs, profile conversion,
 * alpha channels, scaling and copying. Small helpers build bitmaps or image files with known
 * values, tables of cases run them through one loop, and the results are compared with numbers
 * worked out by hand. A bitmap comes from Alloc(), has no size until an Init succeeds, and goes
 * back through Free(). Some tests also switch behaviour outside a single bitmap, such as forced
 * load results, the installed image reader or refused allocations, so the order of steps matters
 * there.
 */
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

// Alloc() and Free() belong together, so the handle must not use plain delete. unique_ptr skips
// the deleter for null, which keeps a refused allocation harmless here.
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
  // Both lists get the same picture, and isFloat picks the one that is saved.
  std::vector<std::uint8_t> bytes;
  std::vector<float> floats;
  for (int p = 0; p < width * height; ++p) {
    for (int c = 0; c < channels; ++c) {
      // The first channel runs 0, 40, 80 in the top row and 120, 160, 200 in the lower one, which
      // still fits a byte. Alpha is opaque, and the other channels are a flat 100.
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
  // Bits are channels times channel depth: 4 * 32 = 128 for the EXR, 3 * 8 = 24 for the JPEG. The
  // float files come back with a linear profile, the 8-bit ones with an sRGB or grey one.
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
    // The read converts from the file's own mode, so one check serves all of them. For the grey
    // file the single channel fills red, 80 / 255 = 0.314.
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
  // A PNG signature takes 8 bytes and the header chunk 25, so the first 40 bytes still identify
  // the format and the size. The junk after them makes this a damaged file and not an unknown
  // type.
  const auto damaged = folder.write("damaged.png", png.substr(0, 40) + std::string(200, '\x5a'));
  const auto text = folder.write("text.png", "not an image at all");
  const auto empty = folder.write("empty.png", "");
  // A folder with an image's name exists but cannot be read as a file, which has to give another
  // code than a name that is not there.
  std::filesystem::create_directory(folder.file("folder.png"));
  struct Case {
    const char* what;
    Filename name;
    Int32 frame;
    Int32 result;
    const char* resultText;
  };
  const Case cases[] = {
      {"missing file", nameOf(folder.file("missing.png")), -1, kImageResultNoSuchFile, "File not found"},
      {"empty name", Filename(), -1, kImageResultNoSuchFile, "File not found"},
      {"damaged file", nameOf(damaged), -1, kImageResultFileStructure, "Damaged file structure"},
      {"text file", nameOf(text), -1, kImageResultWrongType, "Unknown file format"},
      {"empty file", nameOf(empty), -1, kImageResultWrongType, "Unknown file format"},
      {"a folder", nameOf(folder.file("folder.png")), -1, kImageResultFileError, "File error"},
      {"a frame it lacks", nameOf(good), 3, kImageResultParameterError, "Wrong parameter"},
      {"a frame below -1", nameOf(good), -2, kImageResultParameterError, "Wrong parameter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kalvo::test::LogCapture log;
    Bitmap bitmap = alloc();
    // The bitmap starts with a valid 3 × 3 raster, so the zeros below prove that a failed load
    // clears the old contents.
    ASSERT_EQ(bitmap->Init(3, 3, 24), kImageResultOk);
    EXPECT_EQ(bitmap->Init(c.name, c.frame), c.result);
    EXPECT_EQ(GetImageResultText(c.result).utf8(), c.resultText);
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
  // The file itself is valid, so each code from -1 to -8 can only come from the forced result.
  for (Int32 code = -1; code >= -8; --code) {
    SCOPED_TRACE(code);
    host.forceImageResult(code);
    Bitmap bitmap = alloc();
    EXPECT_EQ(bitmap->Init(nameOf(first)), code);
  }
  // The result forced for all files is lifted first. Otherwise the first file could not show that
  // a result forced for one name leaves other names alone.
  host.forceImageResult(std::nullopt);
  host.forceImageResultFor(nameOf(second), kImageResultThreadCancelled);
  Bitmap bitmap = alloc();
  EXPECT_EQ(bitmap->Init(nameOf(first)), kImageResultOk);
  EXPECT_EQ(bitmap->Init(nameOf(second)), kImageResultThreadCancelled);
  // Passing no value removes the entry for this name, and the same bitmap then loads the file it
  // was just refused.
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
  // A depth stands for exactly one mode: 16 is one 16-bit grey channel, 32 is four 8-bit channels
  // and 96 is three floats. Float rasters made this way carry the sRGB profile, unlike float
  // files, which load as linear.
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
  // No mode has 12 bits per pixel, so the depth is refused before its size matters.
  EXPECT_EQ(bitmap->Init(4, 4, 12), kImageResultParameterError);
  EXPECT_EQ(bitmap->Init(-1, 4, 24), kImageResultParameterError);
  // 2^40 pixels of 16 bytes come to 2^44 bytes, 16 TiB. The request has to end in a result code,
  // and the size arithmetic must not wrap in 32 bits on the way.
  EXPECT_EQ(bitmap->Init(1 << 20, 1 << 20, 128), kImageResultOutOfMemory);
  EXPECT_EQ(bitmap->GetWidth(), 0);
  // A fixture's mode: the float grey and alpha mode, and a code that is no mode.
  ASSERT_EQ(bitmap->initWithColorMode(2, 2, kColorModeAGrayF), kImageResultOk);
  EXPECT_EQ(bitmap->GetBitsPerPixel(), 64);
  // Unlike Init, this call stores a code it does not know. Such a bitmap reports 0 bits per pixel,
  // and reading from it is refused.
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
  // Three floats make a pixel, so six values give a width of 2; the number of values must be a
  // multiple of 3. Both rows get the same values, which lets a test read row 1 and notice a wrong
  // row offset.
  EXPECT_EQ(bitmap->Init(static_cast<Int32>(row.size() / 3), 2, 96), kImageResultOk);
  for (Int32 y = 0; y < 2; ++y) {
    EXPECT_TRUE(bitmap->SetPixelCnt(0, y, bitmap->GetWidth(), reinterpret_cast<const UChar*>(row.data()), 12,
                                    kColorModeRGBF));
  }
  return bitmap;
}

TEST_F(BaseBitmapTest, RowsReadWithAndWithoutAProfileConversion) {
  Bitmap bitmap = floatRow({0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.25f});
  // Free() also nulls the pointer variable it is given, so it takes a reference and does not fit
  // as the deleter itself. The lambda hands it its own copy.
  std::unique_ptr<ColorProfileConvert, void (*)(ColorProfileConvert*)> conversion(
      ColorProfileConvert::Alloc(), [](ColorProfileConvert* c) { ColorProfileConvert::Free(c); });
  // A conversion is tied to its modes and profiles. The source side has to match the bitmap, and
  // the destination mode has to match the mode asked for in GetPixelCnt, or the read is refused.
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
    // The sRGB curve gives ((0.5 + 0.055) / 1.055)^2.4 = 0.2140. The values 0 and 1 map to
    // themselves, so they must come through exactly.
    EXPECT_NEAR(linear[0], 0.2140, 1e-4);  // sRGB 0.5
    EXPECT_NEAR(linear[2], 0.2140, 1e-4);
    EXPECT_FLOAT_EQ(linear[3], 1.0f);
    EXPECT_FLOAT_EQ(linear[4], 0.0f);
    EXPECT_NEAR(linear[5], 0.0508760, 1e-6);  // sRGB 0.25
  }
  // Back the other way, into 8 bits with BGR order: linear 0.2140 is sRGB 0.5, 128 of 255.
  Bitmap linearBitmap = floatRow({0.21404114f, 0.0f, 1.0f});
  // floatRow() leaves the sRGB profile in place. Setting the linear one changes how the numbers
  // are understood and not the numbers, so 0.2140 is now a linear value.
  ASSERT_TRUE(linearBitmap->SetColorProfile(ColorProfile::GetDefaultLinearRGB()));
  // The same object is prepared again for other modes, which replaces the earlier transform. The
  // last argument, true here, asks for BGR order.
  ASSERT_TRUE(conversion->PrepareTransform(kColorModeRGBF, linearBitmap->GetColorProfile(), kColorModeRGB,
                                           &ColorProfile::GetDefaultSRGB(), true));
  UChar bgr[3] = {};
  ASSERT_TRUE(linearBitmap->GetPixelCnt(0, 1, 1, bgr, 3, kColorModeRGB, 0, conversion.get()));
  // Blue comes first: linear 1.0 gives 255, green stays 0, and red is 0.5 * 255 = 127.5, rounded
  // up to 128.
  EXPECT_EQ(bgr[0], 255);
  EXPECT_EQ(bgr[1], 0);
  EXPECT_EQ(bgr[2], 128);
  // Colour to grey through the profiles is the luminance of the linear values.
  ASSERT_TRUE(conversion->PrepareTransform(kColorModeRGBF, linearBitmap->GetColorProfile(), kColorModeGrayF,
                                           &ColorProfile::GetDefaultLinearGray(), false));
  Float32 grey = 0.0f;
  ASSERT_TRUE(linearBitmap->GetPixelCnt(0, 0, 1, reinterpret_cast<UChar*>(&grey), 4, kColorModeGrayF, 0,
                                        conversion.get()));
  // Green is 0 and drops out: 0.0455 from red and 0.0722 from blue make about 0.1177. Weighting
  // the sRGB values instead would give a clearly larger number.
  EXPECT_NEAR(grey, 0.2126 * 0.21404114 + 0.0722, 1e-6);
}

TEST_F(BaseBitmapTest, RunsConvertBetweenModesWithTheCallersStep) {
  Bitmap bitmap = alloc();
  ASSERT_EQ(bitmap->Init(3, 1, 32), kImageResultOk);
  // Despite the mode's name the alpha byte comes last in memory. The pixels are opaque red, green
  // with alpha 128, and blue with alpha 0.
  const UChar argb[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0};
  ASSERT_TRUE(bitmap->SetPixelCnt(0, 0, 3, argb, 4, kColorModeARGB));
  struct Case {
    const char* what;
    Int32 mode;
    Int32 step;
    std::vector<UChar> expected;  // the buffer after the read; 0xEE where nothing was written
  };
  // Grey is weighted from the stored bytes without a profile: 0.2126 * 255 = 54.2, 0.7152 * 255 =
  // 182.4 and 0.0722 * 255 = 18.4. Alpha plays no part, since the transparent blue still gives 18.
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
    // The expected list sets the buffer's size, count times step. The 0xEE filling shows whether
    // the gap bytes stay untouched: at a step of 5, RGB writes bytes 0 to 2 and skips 3 and 4.
    std::vector<UChar> buffer(c.expected.size(), 0xEE);
    ASSERT_TRUE(bitmap->GetPixelCnt(0, 0, 3, buffer.data(), c.step, c.mode));
    EXPECT_EQ(buffer, c.expected);
  }
  // Grey written into colour fills each channel; alpha becomes opaque when the source has none.
  const UChar grey[] = {7, 9};
  // The run starts at x = 1, over the pixels whose alpha was 128 and 0, so the 255 read back below
  // must come from this write.
  ASSERT_TRUE(bitmap->SetPixelCnt(1, 0, 2, grey, 1, kColorModeGray));
  UChar back[8] = {};
  ASSERT_TRUE(bitmap->GetPixelCnt(1, 0, 2, back, 4, kColorModeARGB));
  EXPECT_EQ(std::vector<UChar>(back, back + 8), (std::vector<UChar>{7, 7, 7, 255, 9, 9, 9, 255}));
}

TEST_F(BaseBitmapTest, CmykInksReadAsColourAndGrey) {
  Bitmap cmyk = alloc();
  // An ACMYK pixel takes five bytes, cyan, magenta, yellow, black and then alpha, hence the step
  // of 5 below.
  ASSERT_EQ(cmyk->initWithColorMode(3, 1, kColorModeACMYK), kImageResultOk);
  // Cyan and magenta inks, pure black ink, and no ink at all (paper white); alpha 128, 255, 0.
  const UChar inks[] = {255, 255, 0, 0, 128, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0};
  ASSERT_TRUE(cmyk->SetPixelCnt(0, 0, 3, inks, 5, kColorModeACMYK));
  UChar argb[12] = {};
  ASSERT_TRUE(cmyk->GetPixelCnt(0, 0, 3, argb, 4, kColorModeARGB));
  // Full cyan removes red and full magenta removes green, which leaves blue. Full black gives 0 in
  // each channel, and no ink gives white. Alpha passes through unchanged, even on the white pixel,
  // where it is 0.
  EXPECT_EQ(std::vector<UChar>(argb, argb + 12), (std::vector<UChar>{0, 0, 255, 128, 0, 0, 0, 255, 255, 255, 255, 0}));
  UChar grey[3] = {};
  ASSERT_TRUE(cmyk->GetPixelCnt(0, 0, 3, grey, 1, kColorModeGray));
  EXPECT_EQ(std::vector<UChar>(grey, grey + 3), (std::vector<UChar>{18, 0, 255}));  // blue's luminance 0.0722
  // Nothing but CMYK turns into inks.
  EXPECT_FALSE(cmyk->SetPixelCnt(0, 0, 1, argb, 4, kColorModeARGB));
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
  // This conversion is prepared correctly, but for float RGB on both sides, while the case below
  // reads 8-bit RGB from an 8-bit bitmap.
  ASSERT_TRUE(otherModes->PrepareTransform(kColorModeRGBF, &ColorProfile::GetDefaultSRGB(), kColorModeRGBF,
                                           &ColorProfile::GetDefaultLinearRGB(), false));
  UChar buffer[64];
  struct Case {
    const char* what;
    const BaseBitmap* bitmap;
    Int32 x, y, count, step, mode;
    const ColorProfileConvert* conversion;
    UChar* target;
    bool writeRefused = true;  // the same run written back (CMYK inks do convert into colour)
  };
  // The bitmap is 4 × 2, so a run of 3 from x = 2 would end at 5, past the row, and row 2 is one
  // too far. An RGB pixel needs 3 bytes, so a step of 2 would make neighbours overlap.
  const Case cases[] = {
      {"null buffer", bitmap.get(), 0, 0, 1, 3, kColorModeRGB, nullptr, nullptr},
      {"negative count", bitmap.get(), 0, 0, -1, 3, kColorModeRGB, nullptr, buffer},
      {"past the row's end", bitmap.get(), 2, 0, 3, 3, kColorModeRGB, nullptr, buffer},
      {"x below 0", bitmap.get(), -1, 0, 1, 3, kColorModeRGB, nullptr, buffer},
      {"row below the bitmap", bitmap.get(), 0, 2, 1, 3, kColorModeRGB, nullptr, buffer},
      {"step smaller than a pixel", bitmap.get(), 0, 0, 2, 2, kColorModeRGB, nullptr, buffer},
      {"no colour mode", bitmap.get(), 0, 0, 1, 16, 77, nullptr, buffer},
      {"colour to CMYK", bitmap.get(), 0, 0, 1, 16, kColorModeCMYK, nullptr, buffer, false},
      {"an empty bitmap", empty.get(), 0, 0, 1, 3, kColorModeRGB, nullptr, buffer},
      {"an unprepared conversion", bitmap.get(), 0, 0, 1, 3, kColorModeRGB, unprepared.get(), buffer},
      {"a conversion for other modes", bitmap.get(), 0, 0, 1, 3, kColorModeRGB, otherModes.get(), buffer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_FALSE(c.bitmap->GetPixelCnt(c.x, c.y, c.count, c.target, c.step, c.mode, 0, c.conversion));
    EXPECT_EQ(buffer[0], 0xEE);
    // A conversion is a matter of reading only here. Without it those two runs are valid, and
    // writing them would succeed and spoil the check for black pixels after the loop.
    if (c.conversion == nullptr && c.bitmap != empty.get() && c.writeRefused) {
      EXPECT_FALSE(const_cast<BaseBitmap*>(c.bitmap)->SetPixelCnt(c.x, c.y, c.count, c.target, c.step, c.mode));
    }
  }
  UChar pixel[3] = {};
  // A new raster is black and the buffer held 0xEE, so a refused write that had gone through would
  // show up in this first pixel.
  ASSERT_TRUE(bitmap->GetPixelCnt(0, 0, 4, buffer, 3, kColorModeRGB));
  EXPECT_EQ(std::vector<UChar>(buffer, buffer + 3), std::vector<UChar>(pixel, pixel + 3));  // still black
}

TEST_F(BaseBitmapTest, ConversionsThatCannotBePreparedSaySo) {
  ColorProfile custom;
  // The pointer and the modes are valid in the case that uses this profile, so its kind alone is
  // the reason for the refusal.
  custom.setKind(ColorProfileKind::Other);
  struct Case {
    const char* what;
    Int32 sourceMode;
    const ColorProfile* source;
    Int32 destinationMode;
    const ColorProfile* destination;
  };
  // CMYK is refused here although a plain GetPixelCnt turns inks into colour; the profile route
  // does not take it.
  const Case cases[] = {
      {"no source profile", kColorModeRGB, nullptr, kColorModeRGB, &ColorProfile::GetDefaultLinearRGB()},
      {"no destination profile", kColorModeRGB, &ColorProfile::GetDefaultSRGB(), kColorModeRGB, nullptr},
      {"a profile of its own", kColorModeRGB, &custom, kColorModeRGB, &ColorProfile::GetDefaultLinearRGB()},
      {"no colour mode", 0, &ColorProfile::GetDefaultSRGB(), kColorModeRGB, &ColorProfile::GetDefaultLinearRGB()},
      {"CMYK", kColorModeCMYK, &ColorProfile::GetDefaultSRGB(), kColorModeRGB, &ColorProfile::GetDefaultLinearRGB()},
  };
  // One object goes through all cases. It is a raw pointer because the end of the test checks that
  // Free() sets the caller's variable to null.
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

// A bitmap of `width` × 1 (or the given rows) whose pixel i holds the grey value values[i].
Bitmap greyRow(const std::vector<Int32>& values, Int32 rows = 1) {
  Bitmap bitmap = alloc();
  // The number of values must be a multiple of rows. Eight values in 2 rows give a width of 4, and
  // value 5 lands on (1, 1); with seven values the last would fall on row 2 and SetPixel would
  // refuse it.
  const auto width = static_cast<Int32>(values.size()) / rows;
  EXPECT_EQ(bitmap->Init(width, rows, 24), kImageResultOk);
  for (Int32 i = 0; i < static_cast<Int32>(values.size()); ++i) {
    EXPECT_TRUE(bitmap->SetPixel(i % width, i / width, values[i], values[i], values[i]));
  }
  return bitmap;
}

// Lists the red channel row by row from the top. Red is enough because greyRow() sets the three
// channels alike; GetPixel takes null for channels the caller does not want.
std::vector<Int32> redsOf(const BaseBitmap& bitmap) {
  std::vector<Int32> reds;
  for (Int32 y = 0; y < bitmap.GetHeight(); ++y) {
    for (Int32 x = 0; x < bitmap.GetWidth(); ++x) {
      UInt16 r = 0;
      bitmap.GetPixel(x, y, &r, nullptr, nullptr);
      reds.push_back(r);
    }
  }
  return reds;
}

TEST_F(BaseBitmapTest, SinglePixelsClearAndTheAlphaChannels) {
  Bitmap rgb = alloc();
  ASSERT_EQ(rgb->Init(3, 2, 24), kImageResultOk);
  rgb->Clear(10, 20, 30);
  // Values outside 0 to 255 are clamped and not wrapped: 300 becomes 255 and -5 becomes 0.
  EXPECT_TRUE(rgb->SetPixel(2, 1, 300, -5, 128));
  UInt16 r = 0, g = 0, b = 0;
  rgb->GetPixel(2, 1, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 128}));
  rgb->GetPixel(0, 0, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
  // Outside: refused, read as black.
  EXPECT_FALSE(rgb->SetPixel(3, 0, 1, 1, 1));
  EXPECT_FALSE(rgb->SetPixel(0, -1, 1, 1, 1));
  // The variables still hold 10, 20 and 30 from the read before, so a sum of 0 proves that an
  // outside read writes black and does not leave them alone.
  rgb->GetPixel(-1, 0, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);

  // An RGB bitmap has no alpha until one is added; the first added is the internal one.
  EXPECT_EQ(rgb->GetInternalChannel(), nullptr);
  BaseBitmap* alpha = rgb->AddChannel(true, false);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(rgb->GetInternalChannel(), alpha);
  // Asking for an internal channel again returns the existing one, so the count stays at 1 and
  // earlier pointers stay good. A new channel starts at 0 everywhere.
  EXPECT_EQ(rgb->AddChannel(true, false), alpha);
  EXPECT_EQ(rgb->GetChannelCount(), 1);
  EXPECT_EQ(rgb->GetAlphaPixel(alpha, 1, 1), 0);
  EXPECT_TRUE(rgb->SetAlphaPixel(alpha, 1, 1, 128));
  EXPECT_EQ(rgb->GetAlphaPixel(alpha, 1, 1), 128);
  EXPECT_FALSE(rgb->SetAlphaPixel(alpha, 3, 1, 1));
  Bitmap other = alloc();
  ASSERT_EQ(other->Init(3, 2, 24), kImageResultOk);
  EXPECT_FALSE(other->SetAlphaPixel(alpha, 0, 0, 1)) << "a channel of another bitmap";

  // A mode with alpha has its channel from the start, inside its pixels; colour writes keep it.
  Bitmap argb = alloc();
  ASSERT_EQ(argb->Init(2, 2, 32), kImageResultOk);
  BaseBitmap* inside = argb->GetInternalChannel();
  ASSERT_NE(inside, nullptr);
  EXPECT_TRUE(argb->SetAlphaPixel(inside, 1, 0, 200));
  // Here alpha shares the pixel's four bytes with the colour, so SetPixel has to leave the fourth
  // one alone; the run read below shows 200 still there.
  EXPECT_TRUE(argb->SetPixel(1, 0, 1, 2, 3));
  EXPECT_EQ(argb->GetAlphaPixel(inside, 1, 0), 200);
  UChar pixel[4] = {};
  ASSERT_TRUE(argb->GetPixelCnt(1, 0, 1, pixel, 4, kColorModeARGB));
  EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::vector<int>{1, 2, 3, 200}));
}

TEST_F(BaseBitmapTest, ScalingGivesThePixelsTheHeaderComputes) {
  struct Case {
    const char* what;
    std::vector<Int32> source;
    Int32 destinationWidth;
    // True averages when shrinking and interpolates when enlarging; false takes the nearest source
    // pixel.
    bool sample;
    // A factor in 256ths, so 256 leaves the colour as it is, and 128 turns 40 into 20.
    Int32 intensity;
    std::vector<Int32> expected;
  };
  const Case cases[] = {
      // Box down: pairs averaged (10 + 20) / 2 = 15, (100 + 201) / 2 = 150.5 → 151.
      {"halved", {10, 20, 100, 201}, 2, true, 256, {15, 151}},
      // Box down by 3/2: pixel 0 covers [0, 1.5): (2 · 0 + 1 · 90) / 3 = 30; pixel 1 [1.5, 3): (90 + 2 · 180) / 3 = 150.
      {"two thirds", {0, 90, 180}, 2, true, 256, {30, 150}},
      // Bilinear up: samples at -0.25 (clamped 0), 0.25, 0.75, 1.25 (clamped 1 between 1 and none).
      {"doubled", {0, 200}, 4, true, 256, {0, 50, 150, 200}},
      {"same size", {7, 8, 9}, 3, true, 256, {7, 8, 9}},
      // Nearest: indices floor((i + 0.5) · 4 / 2) = 1, 3; floor((i + 0.5) / 2) = 0, 0, 1, 1.
      {"nearest down", {10, 20, 30, 40}, 2, false, 256, {20, 40}},
      {"nearest up", {0, 200}, 4, false, 256, {0, 0, 200, 200}},
      // Intensity 128 halves the colour: 101 / 2 = 50.5 → 51.
      {"half intensity", {101, 40}, 2, true, 128, {51, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap source = greyRow(c.source);
    Bitmap destination = alloc();
    // ScaleIt takes no sizes: the destination's own width and height set the scale, so it must be
    // initialized first.
    ASSERT_EQ(destination->Init(c.destinationWidth, 1, 24), kImageResultOk);
    source->ScaleIt(destination.get(), c.intensity, c.sample, false);
    EXPECT_EQ(redsOf(*destination), c.expected);
  }

  // Both axes: a 2 × 2 into 1 × 1 is the mean of the four.
  Bitmap square = greyRow({0, 40, 80, 121}, 2);
  Bitmap one = alloc();
  ASSERT_EQ(one->Init(1, 1, 24), kImageResultOk);
  // Rounding has to happen once, after both axes. Rounding each row first would give 20 and 101,
  // whose mean 60.5 would become 61 and not 60.
  square->ScaleIt(one.get(), 256, true, false);
  EXPECT_EQ(redsOf(*one), (std::vector<Int32>{60}));  // 241 / 4 = 60.25

  // Proportional: a 4 × 2 into 4 × 4 keeps its aspect (factor 1), the lower rows stay as they were.
  Bitmap wide = greyRow({1, 2, 3, 4, 5, 6, 7, 8}, 2);
  Bitmap tall = alloc();
  ASSERT_EQ(tall->Init(4, 4, 24), kImageResultOk);
  // The value 99 marks pixels that the scaled picture must not reach. The smaller of the two
  // factors wins, min(4 / 4, 4 / 2) = 1, so rows 2 and 3 keep it.
  tall->Clear(99, 99, 99);
  wide->ScaleIt(tall.get(), 256, true, true);
  EXPECT_EQ(redsOf(*tall), (std::vector<Int32>{1, 2, 3, 4, 5, 6, 7, 8, 99, 99, 99, 99, 99, 99, 99, 99}));
}

TEST_F(BaseBitmapTest, RectangleScalingWritesOnlyItsRectangleAndCarriesAlpha) {
  // The right 2 × 1 of the source row onto the middle 4 × 1 of a 6 × 1 destination (bilinear up).
  Bitmap source = greyRow({255, 255, 0, 200});
  Bitmap destination = alloc();
  ASSERT_EQ(destination->Init(6, 1, 24), kImageResultOk);
  destination->Clear(9, 9, 9);
  // Corners are inclusive: source columns 2 to 3 go onto destination columns 1 to 4. Sampling must
  // stop at the rectangle's edge. The first sample lies at -0.25 within it, and blending in the
  // 255 to its left would give about 64 where 0 is expected.
  EXPECT_TRUE(source->ScaleRect(destination.get(), 2, 0, 3, 0, 1, 0, 4, 0));
  EXPECT_EQ(redsOf(*destination), (std::vector<Int32>{9, 0, 50, 150, 200, 9}));

  // Refused rectangles write nothing.
  for (auto [sx2, dx2] : {std::pair{4, 4}, std::pair{3, 6}, std::pair{1, 4}}) {
    // Packs both corners into one number, so a trace of 36 means sx2 = 3 and dx2 = 6.
    SCOPED_TRACE(sx2 * 10 + dx2);
    kalvo::test::LogCapture log;
    EXPECT_FALSE(source->ScaleRect(destination.get(), 2, 0, sx2, 0, 1, 0, dx2, 0));
    EXPECT_TRUE(log.contains("[Host] BaseBitmap::ScaleRect: the rectangle")) << log.text();
  }
  EXPECT_EQ(redsOf(*destination), (std::vector<Int32>{9, 0, 50, 150, 200, 9}));

  // Alpha comes along when both have a channel: 0 and 255 halved into one pixel is 127.5 → 128.
  Bitmap withAlpha = greyRow({10, 30});
  BaseBitmap* alpha = withAlpha->AddChannel(true, false);
  // Pixel 0 keeps the 0 a new channel starts with. The source holds its alpha in an added channel
  // and the target inside its pixels, so the copy has to cross between the two layouts.
  ASSERT_TRUE(withAlpha->SetAlphaPixel(alpha, 1, 0, 255));
  Bitmap target = alloc();
  ASSERT_EQ(target->Init(1, 1, 32), kImageResultOk);
  EXPECT_TRUE(withAlpha->ScaleRect(target.get(), 0, 0, 1, 0, 0, 0, 0, 0));
  EXPECT_EQ(target->GetAlphaPixel(target->GetInternalChannel(), 0, 0), 128);
  // Colour is averaged without regard to alpha, (10 + 30) / 2 = 20. Weighting by alpha would give
  // 30, because pixel 0 is fully transparent.
  EXPECT_EQ(redsOf(*target), (std::vector<Int32>{20}));
}

TEST_F(BaseBitmapTest, ClonesAndCopiesAreIndependent) {
  Bitmap source = greyRow({1, 2, 3});
  BaseBitmap* alpha = source->AddChannel(true, false);
  ASSERT_TRUE(source->SetAlphaPixel(alpha, 2, 0, 77));
  // GetClone() makes a new bitmap, which the handle frees, while CopyTo() fills one that the
  // caller already has, here still empty.
  Bitmap clone(source->GetClone());
  ASSERT_NE(clone, nullptr);
  Bitmap copy = alloc();
  ASSERT_TRUE(source->CopyTo(copy.get()));
  for (BaseBitmap* made : {clone.get(), copy.get()}) {
    EXPECT_EQ(redsOf(*made), (std::vector<Int32>{1, 2, 3}));
    ASSERT_NE(made->GetInternalChannel(), nullptr);
    // A different pointer with the same value shows that the alpha channel was duplicated and not
    // shared.
    EXPECT_NE(made->GetInternalChannel(), alpha);
    EXPECT_EQ(made->GetAlphaPixel(made->GetInternalChannel(), 2, 0), 77);
    EXPECT_EQ(made->GetColorMode(), kColorModeRGB);
  }
  // Changing the source's colour and alpha afterwards would show through in the clone if the two
  // shared their pixels.
  source->SetPixel(0, 0, 50, 50, 50);
  source->SetAlphaPixel(alpha, 2, 0, 1);
  EXPECT_EQ(redsOf(*clone), (std::vector<Int32>{1, 2, 3}));
  EXPECT_EQ(clone->GetAlphaPixel(clone->GetInternalChannel(), 2, 0), 77);
  EXPECT_FALSE(source->CopyTo(nullptr));
  // The refusal is a static switch that also covers GetClone(). It must be turned off again, or
  // later allocations would return null. The check in between is non-fatal, so the reset runs even
  // if it fails.
  BaseBitmap::setAllocationRefused(true);
  EXPECT_EQ(source->GetClone(), nullptr);
  BaseBitmap::setAllocationRefused(false);
}

}  // namespace
}  // namespace kvhost
