/*
 * Pins the binary layout of one mesh settings entry, 3960 bytes, and the conversions into and out
 * of it. Small helpers build the expected bytes by hand, so that the layout is compared with
 * literal offsets and not merely with the reader's own view. Further tests write a submesh, alter
 * single bytes where needed and read it back with readInto, covering defaults, overlong or broken
 * texts and the validity check that guards reading.
 */
#include "scenemodel/serialization/MeshSettingsEntry.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "detail/MeshFixtures.h"
#include "scenemodel/MaterialAssignmentSettingsJson.h"
#include "scenemodel/SubmeshJson.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::logging::Level;
using Bytes = std::vector<std::uint8_t>;

Bytes u8(std::uint8_t v) { return {v}; }
// Low byte first; 0x1234 gives 34 12.
Bytes u16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes u32(std::uint32_t v) {
  Bytes b(4);
  detail::storeU32(b.data(), v);
  return b;
}
Bytes u64(std::uint64_t v) {
  Bytes b(8);
  detail::storeU64(b.data(), v);
  return b;
}
// Takes the bit pattern of the float, so a comparison is exact and also tells 0 from -0.
Bytes f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
Bytes f64(double v) { return u64(std::bit_cast<std::uint64_t>(v)); }
// Leaves out the terminating zero; where a field needs one, the caller appends u8(0).
Bytes ascii(const char* text) { return Bytes(text, text + std::strlen(text)); }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// Little-endian UTF-16 code units followed by a zero unit.
Bytes utf16z(std::u16string_view text) {
  Bytes b;
  for (char16_t c : text) {
    const auto unit = u16(c);
    b.insert(b.end(), unit.begin(), unit.end());
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// The fields are packed without padding, so many are unaligned, such as the 64-bit MeshId at 10.
// Each offset is the previous one plus its field's size: MeshName has 256 UTF-16 units, hence 26 +
// 512 = 538 for Name, and HostPath has 1024, hence 1050 + 2048 = 3098. The view matrix is stored
// by columns, which puts the translation 48 bytes after its start. Moving a field breaks exchange
// with peers that use this layout.
TEST(MeshSettingsEntryTest, FieldsSitAtTheirOffsets) {
  const auto mesh = test::fixtureSubmesh();
  const auto written = MeshSettingsEntry::write(*mesh);
  ASSERT_TRUE(written);
  const Bytes& e = *written;
  ASSERT_EQ(e.size(), 3960u);
  const auto& m = mesh->Material;
  const auto& c = m.ProjCamera;
  const struct {
    const char* field;
    std::size_t offset;
    Bytes expected;
  } fields[] = {
      {"magic", 0, ascii("HSEM")},
      {"entry size", 4, u32(3960)},
      {"version", 8, u16(2)},
      {"MeshId", 10, u64(mesh->MeshId.value)},
      {"Id", 18, u64(mesh->id.value)},
      {"MeshName", 26, utf16z(u"Cube \u00e9\u6f22")},
      {"Name", 538, utf16z(u"Cube.1")},
      {"HostPath", 1050, utf16z(u"/Scene/Cube")},
      {"ObjectCompositeId", 3098, cat({u32(7), u32(8), u32(9), u32(0)})},
      {"Hash", 3146, u64(mesh->Hash)},
      {"assignment reserved", 3154, u64(0)},
      {"assignment id", 3162, u64(m.id.value)},
      {"assignment Hash", 3170, u64(m.Hash)},
      {"MaterialId", 3178, u64(m.MaterialId.value)},
      {"Projection", 3186, u32(9)},
      {"tiling, offset, repeat", 3190, cat({f32(2), f32(3), f32(0.25f), f32(0.5f), f32(4), f32(5)})},
      {"SeamlessRepeat, TileEnabled, reserved", 3214, cat({u8(0), u8(1), u16(0)})},
      {"Position, Size, Rotation", 3218,
       cat({f32(1), f32(2), f32(3), f32(4), f32(5), f32(6), f32(0.1f), f32(0.2f), f32(0.3f), u32(0)})},
      {"camera reserved", 3258, u64(0)},
      {"camera id", 3266, u64(c.id.value)},
      {"camera hash", 3274, u64(c.hash)},
      {"camera name", 3282, cat({ascii("Projector"), u8(0)})},
      {"camera host path", 3538, cat({ascii("/Scene/Projector"), u8(0)})},
      {"projection type and preset", 3794, cat({u32(1), u32(3)})},
      {"spherical", 3802, cat({u8(1), u8(0), u16(0), u32(2), u32(1)})},
      {"clip switches", 3814, cat({u8(1), u8(0), u8(1), u8(0)})},
      {"longitude and latitude range", 3818, cat({f32(-1), f32(1), f32(-0.5f), f32(0.5f)})},
      {"zoom, vertical field of view", 3834, cat({f32(2.5f), f32(0.75f)})},
      {"film offset", 3842, cat({f64(0.125), f64(-0.25)})},
      {"planes, focus, f-stops, sensor, volumetrics", 3858,
       cat({f32(0.5f), f32(900), f32(120), f32(2.8f), f32(24), f32(800)})},
      {"view matrix first column", 3882, cat({f32(1), f32(0), f32(0), f32(0)})},
      {"view matrix translation", 3930, cat({f32(10), f32(20), f32(30), f32(1)})},
      {"aspect ratios", 3946, cat({f32(1.5f), f32(1.25f)})},
      {"IsVisible", 3954, u8(0)},
      {"CullBackface", 3955, u32(0)},
      {"CompositeBackground", 3959, u8(1)},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    // Keeps the iterators below inside the entry if a table row is wrong.
    ASSERT_LE(f.offset + f.expected.size(), e.size());
    EXPECT_EQ(Bytes(e.begin() + static_cast<std::ptrdiff_t>(f.offset),
                    e.begin() + static_cast<std::ptrdiff_t>(f.offset + f.expected.size())),
              f.expected);
  }
  // The rest of each text field stays zero.
  for (std::size_t at = 26 + 2 * 9; at < 538; ++at) ASSERT_EQ(e[at], 0) << at;
  for (std::size_t at = 3282 + 10; at < 3538; ++at) ASSERT_EQ(e[at], 0) << at;
}

TEST(MeshSettingsEntryTest, ANewEntryHoldsTheDefaults) {
  const auto e = MeshSettingsEntry::makeDefault();
  ASSERT_EQ(e.size(), 3960u);
  // A default entry has to be given its header before it can be read, as is done further down.
  EXPECT_FALSE(MeshSettingsEntry::isValid(e));  // magic, size and version are 0
  // Both ids start with all bits set, not as 0.
  EXPECT_EQ(detail::loadU64(&e[10]), ~std::uint64_t{0});
  EXPECT_EQ(detail::loadU64(&e[18]), ~std::uint64_t{0});
  EXPECT_EQ(e[3954], 1);
  EXPECT_EQ(detail::loadI32(&e[3955]), 2);
  EXPECT_EQ(e[3959], 0);
  // The block of a default assignment reads back as one.
  Submesh read;
  auto valid = e;
  std::memcpy(valid.data(), "HSEM", 4);
  detail::storeU32(&valid[4], 3960);
  detail::storeU16(&valid[8], 2);
  ASSERT_TRUE(MeshSettingsEntry::readInto(valid, read));
  EXPECT_EQ(writeMaterialAssignment(read.Material), writeMaterialAssignment(MaterialAssignmentSettings{}));
  // The reader hands back all 12 slots, zeros included, because the entry does not say how many
  // were in use.
  EXPECT_EQ(read.ObjectCompositeId, std::vector<std::uint32_t>(12, 0));
}

TEST(MeshSettingsEntryTest, ReadsBackEverySetting) {
  const auto mesh = test::fixtureSubmesh();
  Submesh read;
  ASSERT_TRUE(MeshSettingsEntry::readInto(*MeshSettingsEntry::write(*mesh), read));
  auto expected = *mesh;
  expected.ObjectCompositeId.resize(12);
  // Both ids are taken over from the result, so the comparison covers the other settings and says
  // nothing about the ids.
  expected.id = read.id;
  expected.MeshId = read.MeshId;
  EXPECT_EQ(writeMeshSettings(read), writeMeshSettings(expected));
  EXPECT_EQ(read.Material.ProjCamera, mesh->Material.ProjCamera);
}

// One unit of each field is kept for the terminating zero, so 255 of 256 units are usable in the
// names and 1023 of 1024 in HostPath. The limit counts UTF-16 units, and the four-byte UTF-8
// character here needs two: after 254 units it would end at 256 and is dropped whole, after 253 it
// ends at 255 and fits.
TEST(MeshSettingsEntryTest, LongTextsAreCutToTheirField) {
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"300 ASCII characters", std::string(300, 'a'), std::string(255, 'a')},
      // 254 units, then a pair that would only half fit: the pair is left out.
      {"surrogate pair at the limit", std::string(254, 'b') + "\xF0\x9F\x98\x80", std::string(254, 'b')},
      {"pair just inside", std::string(253, 'c') + "\xF0\x9F\x98\x80", std::string(253, 'c') + "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Submesh mesh;
    mesh.Name = c.text;
    mesh.MeshName = c.text;
    mesh.HostPath = std::string(1100, 'p');
    Submesh read;
    ASSERT_TRUE(MeshSettingsEntry::readInto(*MeshSettingsEntry::write(mesh), read));
    EXPECT_EQ(read.Name, c.expected);
    EXPECT_EQ(read.MeshName, c.expected);
    EXPECT_EQ(read.HostPath, std::string(1023, 'p'));
  }
}

// What a peer may send: fields filled to the end without terminators, texts that are not UTF-16.
TEST(MeshSettingsEntryTest, UnterminatedAndBrokenTextsAreHandled) {
  const auto sent = *MeshSettingsEntry::write(*test::fixtureSubmesh());
  {
    auto e = sent;
    // Fills all 256 units up to offset 1050, leaving no zero before HostPath begins.
    for (std::size_t i = 0; i < 256; ++i) detail::storeU16(&e[538 + 2 * i], u'n');
    std::memset(&e[3282], 'x', 256);
    std::memset(&e[3538], 'y', 256);
    Submesh read;
    ASSERT_TRUE(MeshSettingsEntry::readInto(e, read));
    // The UTF-16 fields give back all 256 units when unterminated, while the two camera texts
    // below stop at 255.
    EXPECT_EQ(read.Name, std::string(256, 'n'));
    EXPECT_EQ(read.MeshName, "Cube \u00e9\u6f22");  // the next field is not run into
    EXPECT_EQ(read.Material.ProjCamera.getName(), std::string(255, 'x'));
    EXPECT_EQ(read.Material.ProjCamera.getHostPath(), std::string(255, 'y'));
  }
  {
    kalvo::test::LogCapture capture;
    auto e = sent;
    detail::storeU16(&e[1050], 0xDC00);  // a lone low surrogate in HostPath
    Submesh read;
    // Shows that a failed read leaves its target alone: Name has valid text in the entry but must
    // not be copied before HostPath is found broken.
    read.Name = "before";
    EXPECT_FALSE(MeshSettingsEntry::readInto(e, read));
    EXPECT_EQ(read.Name, "before");
    // Its chunk's receiver reports the entry; the reader notes it for debugging only.
    EXPECT_TRUE(capture.contains(Level::Debug, "text of mesh setting 42 is not valid UTF-16")) << capture.text();
  }
}

TEST(MeshSettingsEntryTest, ATextThatIsNotUtf8IsNotSent) {
  kalvo::test::LogCapture capture;
  Submesh mesh;
  mesh.id = 5;
  // The byte 0xff occurs in no valid UTF-8 text. The whole entry is withheld, with a warning on
  // the sending side.
  mesh.Name = "bad \xff";
  EXPECT_FALSE(MeshSettingsEntry::write(mesh));
  EXPECT_TRUE(capture.contains(Level::Warning, "text of mesh setting 5 is not valid UTF-8"));
}

TEST(MeshSettingsEntryTest, ValidityNeedsMagicSizeAndVersion) {
  const auto good = *MeshSettingsEntry::write(*test::fixtureSubmesh());
  EXPECT_TRUE(MeshSettingsEntry::isValid(good));
  const struct {
    const char* name;
    std::size_t offset;
    Bytes bytes;
  } cases[] = {
      {"magic of the other byte order", 0, ascii("MESH")},
      {"entry size", 4, u32(3961)},
      {"version 1", 8, u16(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so only one header field is wrong at a time.
    auto e = good;
    std::memcpy(&e[c.offset], c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(MeshSettingsEntry::isValid(e));
  }
  // The header is intact here and still announces 3960, so the length of the buffer has to be
  // checked as well.
  EXPECT_FALSE(MeshSettingsEntry::isValid(Bytes(good.begin(), good.end() - 1)));
}

}  // namespace
}  // namespace pryden::shared
