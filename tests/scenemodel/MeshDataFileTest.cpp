/*
 * Writes small mesh data files into a scene folder and checks what the three readers make of them.
 * Such a file is a little-endian 32-bit count of bytes, not of elements, followed by the array
 * itself. A reader returns the array, or null together with a warning that names the file. The
 * size tests share one table and reach the differently typed readers through readCount, which
 * reduces each result to an optional element count.
 */
#include "scenemodel/detail/MeshDataFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "detail/SceneFolder.h"
#include "support/LogCapture.h"

namespace pryden::shared::detail {
namespace {

using quillo::logging::Level;
using quillo::cg::Geometry;
using test::SceneFolder;

// Gives each position its own value up to 256 bytes, after which the values repeat from 0.
std::vector<std::uint8_t> countingBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i);
  }
  return bytes;
}

TEST(MeshDataFile, ReadsEachArrayKindAsStored) {
  SceneFolder folder;
  const Geometry::Vec3Array positions{{1.0f, 2.0f, 3.0f}, {-4.5f, 0.0f, 1e6f}};
  const Geometry::Vec2Array texcoords{{0.25f, 0.75f}, {1.0f, 0.0f}, {0.5f, 0.5f}};
  // The largest index must come through as an ordinary value, not as an end marker.
  const Geometry::IndexArray indices{0, 1, 2, 0xffffffffu};
  folder.writeMeshArray("a.vertices", positions);
  folder.writeMeshArray("a.uvs", texcoords);
  folder.writeMeshArray("a.idx", indices);

  const auto readPositions = readVec3MeshData(folder.path() / "a.vertices");
  const auto readTexcoords = readVec2MeshData(folder.path() / "a.uvs");
  const auto readIndices = readIndexMeshData(folder.path() / "a.idx");
  // Stops here if any reader returned null, since the comparisons below dereference all three.
  ASSERT_TRUE(readPositions && readTexcoords && readIndices);
  EXPECT_EQ(*readPositions, positions);
  EXPECT_EQ(*readTexcoords, texcoords);
  EXPECT_EQ(*readIndices, indices);
}

TEST(MeshDataFile, ReadsTheCountLittleEndian) {
  SceneFolder folder;
  // 0x0000000c spelled out byte by byte: a big-endian reading would announce 201326592 bytes.
  folder.write("a.idx", std::string("\x0c\x00\x00\x00", 4) + std::string(12, '\x01'));
  const auto indices = readIndexMeshData(folder.path() / "a.idx");
  ASSERT_TRUE(indices);
  // Four equal bytes read the same in either byte order, so only the count decides this test: 12
  // bytes make 3 indices.
  EXPECT_EQ(*indices, Geometry::IndexArray(3, 0x01010101u));
}

enum class Kind { Vec3, Vec2, Index };

// Keeps an accepted empty array, which gives 0, apart from a refused file, which gives nullopt.
std::optional<std::size_t> readCount(Kind kind, const std::filesystem::path& path) {
  switch (kind) {
    case Kind::Vec3:
      if (auto array = readVec3MeshData(path)) return array->size();
      break;
    case Kind::Vec2:
      if (auto array = readVec2MeshData(path)) return array->size();
      break;
    case Kind::Index:
      if (auto array = readIndexMeshData(path)) return array->size();
      break;
  }
  return std::nullopt;
}

struct SizeCase {
  const char* name;
  Kind kind;
  // Written as the file's count whatever is really stored, so the two can disagree.
  std::uint32_t announced;
  std::size_t stored;                  // bytes after the count
  std::optional<std::size_t> elements;  // none: refused
  const char* message;                 // logged when refused
};

// A count must be a multiple of the element size and must not exceed the bytes present. With 24
// announced and 30 stored, two positions are read and 6 bytes ignored; 12 bytes would be one
// position but are no whole number of uvs. The count 0xfffffffc is a multiple of 4, so it passes
// the first rule and fails on the second.
const SizeCase sizeCases[] = {
    {"empty array", Kind::Vec3, 0, 0, 0, nullptr},
    {"trailing bytes ignored", Kind::Vec3, 24, 30, 2, nullptr},
    {"index count multiple of four", Kind::Index, 12, 12, 3, nullptr},
    {"positions not whole", Kind::Vec3, 16, 16, std::nullopt, "announces 16 bytes, not a multiple of the element size 12"},
    {"normals-sized count for uvs", Kind::Vec2, 12, 12, std::nullopt,
     "announces 12 bytes, not a multiple of the element size 8"},
    {"indices not whole", Kind::Index, 6, 6, std::nullopt, "announces 6 bytes, not a multiple of the element size 4"},
    {"truncated array", Kind::Vec3, 36, 24, std::nullopt, "announces 36 bytes but holds 24"},
    {"count far beyond the file", Kind::Index, 0xfffffffcu, 8, std::nullopt, "announces 4294967292 bytes but holds 8"},
};

TEST(MeshDataFile, RefusesCountsThatDoNotFitTheArray) {
  for (const auto& c : sizeCases) {
    SCOPED_TRACE(c.name);
    SceneFolder folder;
    folder.writeMeshData("m.bin", c.announced, countingBytes(c.stored));
    // Starts after the file is written, so the messages stem from the reader alone.
    kalvo::test::LogCapture capture;
    EXPECT_EQ(readCount(c.kind, folder.path() / "m.bin"), c.elements);
    if (c.message != nullptr) {
      EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
      EXPECT_TRUE(capture.contains(Level::Warning, (folder.path() / "m.bin").string())) << capture.text();
    } else {
      // Accepted files log nothing at all, not even for trailing bytes.
      EXPECT_TRUE(capture.messages().empty()) << capture.text();
    }
  }
}

TEST(MeshDataFile, RefusesFilesEndingInsideTheCount) {
  // The count takes four bytes, so an empty file is refused too; an empty array still needs a
  // count of 0.
  for (std::size_t size : {0u, 1u, 3u}) {
    SCOPED_TRACE(size);
    SceneFolder folder;
    folder.write("m.vertices", std::string(size, '\x0c'));
    kalvo::test::LogCapture capture;
    EXPECT_EQ(readVec3MeshData(folder.path() / "m.vertices"), nullptr);
    EXPECT_TRUE(capture.contains(Level::Warning, "ends inside its byte count (" + std::to_string(size) + " bytes)"))
        << capture.text();
  }
}

TEST(MeshDataFile, RefusesWhatCannotBeOpened) {
  SceneFolder folder;
  kalvo::test::LogCapture capture;
  EXPECT_EQ(readVec3MeshData(folder.path() / "missing.vertices"), nullptr);
  // A path that exists but is no regular file also gives null. For it only the path in the warning
  // is checked, not the wording.
  EXPECT_EQ(readIndexMeshData(folder.path() / "meshdata"), nullptr);  // a folder
  EXPECT_TRUE(capture.contains(Level::Warning, "Could not open mesh data file: " +
                                                   (folder.path() / "missing.vertices").string()))
      << capture.text();
  EXPECT_TRUE(capture.contains(Level::Warning, (folder.path() / "meshdata").string())) << capture.text();
}

}  // namespace
}  // namespace pryden::shared::detail
