/*
 * Checks how folder numbers and data paths become real paths. The data root is one setting that
 * outlives a test, so the tests that set it clear it again at the end. The fixture builds a real
 * folder tree, because symbolic links and letter case depend on what is on disk.
 */
#include "base/data/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillo::data {
namespace {

namespace fs = std::filesystem;

TEST(FoldersTest, SystemFolderKinds) {
  // Kinds run from 1 to 9; the numbers just outside give an empty path, not an error.
  EXPECT_TRUE(getSystemFolder(0).empty());
  EXPECT_TRUE(getSystemFolder(10).empty());
  const auto temporary = getSystemFolder(1).string();
  ASSERT_FALSE(temporary.empty());
  EXPECT_EQ(temporary.back(), '/');
  for (int kind = 2; kind <= 9; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(getSystemFolder(kind).is_absolute());
  }
}

TEST(FoldersTest, ApplicationDataFolders) {
  const auto base = getApplicationDataFolder(0);
  EXPECT_EQ(base, getSystemFolder(1) / "Kalvo");
  EXPECT_EQ(getApplicationDataFolder(1), base / "perf-trace");
  EXPECT_EQ(getApplicationDataFolder(2), base / "db");
  EXPECT_TRUE(getApplicationDataFolder(3).empty());
}

TEST(FoldersTest, MakeAbsoluteDataPath) {
  setDataRoot(std::nullopt);
  EXPECT_EQ(makeAbsoluteDataPath("data/a.fs"), fs::path("data/a.fs"));
  setDataRoot(fs::path("/opt/kalvo"));
  EXPECT_EQ(makeAbsoluteDataPath("data/a.fs"), fs::path("/opt/kalvo/data/a.fs"));
  // An absolute path is kept as it is, even with a root set.
  EXPECT_EQ(makeAbsoluteDataPath("/etc/x"), fs::path("/etc/x"));
  setDataRoot(std::nullopt);
}

class ResolveBelowRootTest : public testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders.
    m_root = fs::temp_directory_path() / ("kalvo-root-" + std::to_string(::getpid()));
    fs::create_directories(m_root / "meshes");
    // The sibling's name starts with the root's whole name, so a prefix comparison without a
    // separator would take it for a path inside.
    fs::create_directories(m_root.string() + "-sibling");
    // This link lies inside the root but leads out of it; remove_all later deletes the link, not
    // its target.
    fs::create_symlink("/etc", m_root / "outside");
  }
  void TearDown() override {
    fs::remove_all(m_root);
    fs::remove_all(m_root.string() + "-sibling");
  }
  fs::path m_root;
};

TEST_F(ResolveBelowRootTest, KeepsPathsInsideAndRefusesEscapes) {
  const struct {
    const char* path;
    bool accepted;
  } cases[] = {
      {"meshes/a.bin", true},
      {"meshes/../b.json", true},
      {"./c.json", true},
      {"new/folder/file", true},
      {"../x", false},
      {"meshes/../../x", false},
      {"/etc/passwd", false},
      {"outside/passwd", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto resolved = resolveBelowRoot(m_root, c.path);
    EXPECT_EQ(resolved.has_value(), c.accepted);
    if (resolved) {
      // The root is made canonical because the temporary folder may itself be reached through a
      // link; the added slash shuts out the sibling.
      EXPECT_EQ(resolved->string().rfind(fs::weakly_canonical(m_root).string() + "/", 0), 0u) << *resolved;
    }
  }
  const auto sibling = "../" + m_root.filename().string() + "-sibling/x";
  EXPECT_FALSE(resolveBelowRoot(m_root, sibling).has_value());
}

// Shader files name one folder in two letter cases; on a case-sensitive file system both resolve to
// the folder that exists, while an exact name always wins and missing files stay missing.
TEST_F(ResolveBelowRootTest, DataPathsFallBackToAnotherLetterCase) {
  fs::create_directories(m_root / "data" / "Shadows" / "Shaders");
  fs::create_directories(m_root / "data" / "lower");
  // Two folders that differ only in case: each exact name must reach its own, with no fallback.
  fs::create_directories(m_root / "data" / "LOWER");
  for (const char* file : {"data/Shadows/Shaders/IZB.fs", "data/lower/a.fs", "data/LOWER/a.fs"}) {
    std::ofstream(m_root / file) << file;
  }
  setDataRoot(m_root);
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"data/Shadows/Shaders/IZB.fs", "data/Shadows/Shaders/IZB.fs"},
      {"data/shadows/shaders/IZB.fs", "data/Shadows/Shaders/IZB.fs"},
      {"data/SHADOWS/shaders/izb.FS", "data/Shadows/Shaders/IZB.fs"},
      {"data/LOWER/a.fs", "data/LOWER/a.fs"},
      {"data/lower/a.fs", "data/lower/a.fs"},
      {"data/shadows/shaders/missing.fs", "data/shadows/shaders/missing.fs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(makeAbsoluteDataPath(c.path), m_root / c.expected);
  }
  setDataRoot(std::nullopt);
}

}  // namespace
}  // namespace quillo::data
