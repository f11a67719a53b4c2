/*
 * Pins the byte layout of the image header and the rules for filling, hashing, checking and
 * applying it. fillFrom writes an image's name, metrics and a separately given pixel byte count,
 * then signs the result; check returns nothing for a good header or the reason it is refused;
 * applyTo carries the name and metrics back into an image. The offsets are spelled out as numbers,
 * so a moved field fails here. Tests of a single check start from a good header, change one field
 * and usually sign again, so that the hash check does not answer first.
 */
#include "scenemodel/serialization/ImageStreamHeader.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "base/cg/Image.h"
#include "base/data/Hash.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace pryden::shared {
namespace {

using quillo::cg::Image;

// Holds no pixels. The tests pass the byte count to fillFrom themselves, 24 for these metrics.
std::shared_ptr<Image> rgbaImage() {
  auto shared = std::make_shared<Image>();
  Image& image = *shared;
  image.name = "tex/Ölfarbe.png";
  image.width = 3;
  image.height = 2;
  image.depth = 1;
  image.bitsPerPixel = 32;
  image.channelCount = 4;
  image.imageDataType = quillo::cg::ImageDataType::Int8;
  image.colorSpace = quillo::cg::ColorSpace::SRGB;
  image.gamma = 2.2f;
  image.isRgbInversed = true;
  return shared;
}

std::u16string readText(const ImageStreamHeader& header, std::size_t offset) {
  std::u16string text;
  // A text ends at its first zero unit, or after textUnits units if it has none, so the loop never
  // runs into the next field.
  for (std::size_t i = 0; i < ImageStreamHeader::textUnits; ++i) {
    const auto unit = static_cast<char16_t>(detail::loadU16(header.bytes() + offset + 2 * i));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

TEST(ImageStreamHeaderTest, DefaultsAtTheirOffsets) {
  const ImageStreamHeader header;
  const auto* b = header.bytes();
  EXPECT_EQ(std::memcmp(b, "GAMI", 4), 0);
  EXPECT_EQ(detail::loadU32(b + 4), 8258u);
  EXPECT_EQ(detail::loadU16(b + 8), 1u);
  EXPECT_EQ(detail::loadU64(b + 10), 0u);
  EXPECT_EQ(detail::loadU64(b + 18), 0u);
  EXPECT_EQ(detail::loadU32(b + 8226), 1u);  // Depth
  EXPECT_EQ(detail::loadF32(b + 8246), 1.0f);  // Gamma
  EXPECT_EQ(detail::loadU32(b + 8254), 0u);
  // These 8192 bytes are the two text fields of 2048 units each, at 26 and 4122.
  for (std::size_t i = 26; i < 8218; ++i) {
    ASSERT_EQ(b[i], 0) << i;
  }
}

TEST(ImageStreamHeaderTest, FillsGoldenLayoutFromAnImage) {
  ImageStreamHeader header;
  ASSERT_TRUE(header.fillFrom(*rgbaImage(), 24));
  const auto* b = header.bytes();
  // The enums have their own numbers on the wire: Int8 is 2 at 8238 and SRGB is 1 at 8242. The 2
  // at 8250 is the flags field of an image with isRgbInversed set. Gamma at 8246 is a float and is
  // checked apart.
  const struct {
    std::size_t offset;
    std::uint32_t value;
  } fields[] = {{4, 8258}, {8218, 3}, {8222, 2}, {8226, 1}, {8230, 32}, {8234, 4}, {8238, 2}, {8242, 1},
                {8250, 2}, {8254, 24}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(detail::loadU32(b + f.offset), f.value);
  }
  EXPECT_EQ(detail::loadF32(b + 8246), 2.2f);
  EXPECT_EQ(readText(header, 26), u"tex/Ölfarbe.png");
  EXPECT_EQ(readText(header, 4122), u"");
  EXPECT_EQ(header.getHeaderHash(), header.computeHash());
  EXPECT_FALSE(header.check().has_value());
}

TEST(ImageStreamHeaderTest, HashFollowsTheDocumentedChain) {
  ImageStreamHeader header;
  ASSERT_TRUE(header.fillFrom(*rgbaImage(), 24));
  // The chain depends on the order and on the width of each value: the version takes two bytes in
  // the header but is combined as 32 bits. Changing either breaks the match with headers signed
  // elsewhere.
  std::uint64_t h = 0;
  using quillo::data::hashCombine;
  hashCombine(h, std::uint32_t{0x494d4147});  // "GAMI" as its little-endian bytes
  hashCombine(h, std::uint32_t{8258});
  hashCombine(h, std::uint32_t{1});
  hashCombine(h, std::uint64_t{0});
  for (const std::uint32_t v : {3u, 2u, 1u, 32u, 4u}) hashCombine(h, v);
  hashCombine(h, 2.2f);
  hashCombine(h, std::uint32_t{2});
  hashCombine(h, std::uint32_t{24});
  // The second text is empty here and adds no step, yet a filled one changes the hash, as the next
  // test expects.
  hashCombine(h, std::u16string_view(u"tex/Ölfarbe.png"));
  EXPECT_EQ(header.computeHash(), h);
}

TEST(ImageStreamHeaderTest, HashCoversTheDocumentedFieldsOnly) {
  ImageStreamHeader header;
  ASSERT_TRUE(header.fillFrom(*rgbaImage(), 24));
  const auto original = header.computeHash();
  // The offsets often point inside a field rather than at its start, so they also show that its
  // later bytes count.
  const struct {
    const char* name;
    std::size_t offset;
    bool isCovered;
  } cases[] = {
      {"magic", 1, true},        {"header size", 5, true},    {"version", 9, true},
      {"identifier", 12, true},  {"name", 26, true},          {"second text", 4122, true},
      {"width", 8218, true},     {"gamma", 8247, true},       {"flags", 8250, true},
      {"data size", 8255, true}, {"image data type", 8238, false}, {"colour space", 8242, false},
      {"the hash itself", 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageStreamHeader changed = header;
    // XOR with a nonzero value changes the byte whatever it held. At 4122 it turns the empty
    // second text into "A"; at 26 it turns "t" into "5".
    changed.bytes()[c.offset] ^= 0x41;
    EXPECT_EQ(changed.computeHash() != original, c.isCovered);
  }
}

TEST(ImageStreamHeaderTest, LongNamesAreCutToWholeCharacters) {
  // A field has 2048 units and the last must stay zero, which leaves 2047. After 1024 ASCII units
  // there is room for 1023 more: 511 pairs take 1022, and the odd unit stays unused, giving 2046.
  const struct {
    const char* name;
    std::string text;
    std::size_t units;
  } cases[] = {
      {"3000 ASCII characters", std::string(3000, 'a'), 2047},
      // 1024 ASCII, then pairs: the last unit kept would be the first half of a pair, so the cut comes before it.
      {"surrogate pair at the cut", std::string(1024, 'a') + [] {
         std::string s;
         for (int i = 0; i < 600; ++i) s += "\xF0\x9F\x98\x80";  // U+1F600
         return s;
       }(), 2046},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    image.name = c.text;
    ImageStreamHeader header;
    ASSERT_TRUE(header.fillFrom(image, 0));
    EXPECT_EQ(readText(header, 26).size(), c.units);
    EXPECT_FALSE(header.check().has_value());
    Image received;
    header.applyTo(received);
    // The name must come back as a prefix of the original in UTF-8 bytes: 1024 + 511 x 4 = 3068
    // for the second case.
    EXPECT_EQ(received.name, c.text.substr(0, received.name.size()));
  }
}

TEST(ImageStreamHeaderTest, RefusesWhatItCannotDescribe) {
  Image badName;
  badName.name = "\xff\xfe";
  auto negative = rgbaImage();
  // The header stores metrics unsigned, so a negative width has no valid form.
  negative->width = -3;
  ImageStreamHeader header;
  EXPECT_FALSE(header.fillFrom(badName, 0));
  EXPECT_FALSE(header.fillFrom(*negative, 0));
  // The byte count field has 32 bits, and 1 << 32 is the first value that does not fit.
  EXPECT_FALSE(header.fillFrom(*rgbaImage(), std::uint64_t{1} << 32));
}

// Changes a header and signs it again, as a careless or hostile sender would.
ImageStreamHeader resigned(ImageStreamHeader header, std::size_t offset, std::uint32_t value) {
  detail::storeU32(header.bytes() + offset, value);
  detail::storeU64(header.bytes() + 18, header.computeHash());
  return header;
}

TEST(ImageStreamHeaderTest, CheckNamesWhatIsWrong) {
  ImageStreamHeader good;
  ASSERT_TRUE(good.fillFrom(*rgbaImage(), 24));
  ImageStreamHeader unterminated = good;
  // Fills every unit, including the one kept for the terminator.
  for (std::size_t i = 0; i < ImageStreamHeader::textUnits; ++i) {
    detail::storeU16(unterminated.bytes() + 26 + 2 * i, u'x');
  }
  detail::storeU64(unterminated.bytes() + 18, unterminated.computeHash());
  // The four bytes written cover two units: 0xD800, a first half without its second, and a zero
  // that ends the text there.
  ImageStreamHeader loneSurrogate = resigned(good, 26, 0xd800);
  ImageStreamHeader renamed = good;
  renamed.bytes()[26] = 'X';
  const struct {
    const char* name;
    ImageStreamHeader header;
    const char* reason;
  } cases[] = {
      {"wrong magic", resigned(good, 0, 0x4d495347), "Image header is corrupt!"},
      {"version 2", resigned(good, 8, 2), "Image header version is wrong!"},
      {"name changed in transit", renamed, "Image header hash mismatch!"},
      {"header size", resigned(good, 4, 8257), "header size 8257 is not 8258"},
      {"unterminated name", unterminated, "a text field has no terminator"},
      {"lone surrogate", loneSurrogate, "the name is not valid UTF-16"},
      {"width beyond int32", resigned(good, 8218, 0x80000000u), "metric 2147483648 at offset 8218 is out of range"},
      {"data size short of the metrics", resigned(good, 8254, 23),
       "data size 23 does not match 3x2x1 at 32 bits per pixel (24 bytes)"},
      {"data size beyond the metrics", resigned(good, 8254, 4096), "data size 4096 does not match"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reason = c.header.check();
    ASSERT_TRUE(reason.has_value());
    // Looks for a part of the reason, since some cases give only its beginning.
    EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
  }
  // A header without pixels describes an image whatever its metrics.
  EXPECT_FALSE(resigned(good, 8254, 0).check().has_value());
}

TEST(ImageStreamHeaderTest, AppliesNameAndMetrics) {
  ImageStreamHeader header;
  ASSERT_TRUE(header.fillFrom(*rgbaImage(), 24));
  Image image;
  header.applyTo(image);
  const auto expected = rgbaImage();
  EXPECT_EQ(image.name, expected->name);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.depth, 1);
  EXPECT_EQ(image.bitsPerPixel, 32);
  EXPECT_EQ(image.channelCount, 4);
  EXPECT_EQ(image.imageDataType, expected->imageDataType);
  EXPECT_EQ(image.colorSpace, expected->colorSpace);
  EXPECT_EQ(image.gamma, 2.2f);
  EXPECT_TRUE(image.isRgbInversed);
  // The header announces 24 bytes, but applying it brings no pixels; those arrive after it.
  EXPECT_FALSE(image.hasData());
}

}  // namespace
}  // namespace pryden::shared
