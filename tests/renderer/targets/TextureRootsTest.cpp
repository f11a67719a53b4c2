/*
 * Checks which texture names resolve to a file and which are refused with a logged reason. The
 * fixture builds a small tree on disk holding ordinary files, links, a FIFO and a file in a second
 * temporary folder, so that the checks run against real file system objects. Tests hand names to
 * resolve() and compare the resulting path, or its absence, and several also read the captured
 * log. The data folder is process-wide state, set by some tests and cleared after each one.
 */
#include "renderer/targets/TextureRoots.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/data/Folders.h"
#include "detail/TargetTestHelpers.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

namespace fs = std::filesystem;
using quillo::logging::Level;

class TextureRootsTest : public testing::Test {
protected:
  // rootX lies beside textures rather than in it, and its name also begins with "root", which the
  // prefix test relies on. escape.png sits inside the root but points out of it, while alias.png
  // points to a file inside.
  void SetUp() override {
    fs::create_directories(m_root / "textures" / "sub");
    fs::create_directories(m_root / "rootX");
    std::ofstream(m_root / "textures" / "wood.png") << "not decoded here";
    std::ofstream(m_root / "textures" / "sub" / "stone.png") << "x";
    std::ofstream(m_outside / "secret.png") << "x";
    std::ofstream(m_root / "rootX" / "sibling.png") << "x";
    // A FIFO has an ordinary file name, but opening one for reading can block until a writer
    // appears, so it has to be told apart by its type.
    ASSERT_EQ(mkfifo((m_root / "textures" / "pipe.png").c_str(), 0600), 0);
    fs::create_symlink(m_outside / "secret.png", m_root / "textures" / "escape.png");
    fs::create_symlink(m_root / "textures" / "wood.png", m_root / "textures" / "alias.png");
  }
  // Without this reset a data root set by one test would stay for the next, and the row "relative
  // without a data folder" would find one.
  void TearDown() override { quillo::data::setDataRoot(std::nullopt); }

  test::TempFolder m_root;
  test::TempFolder m_outside;
};

TEST_F(TextureRootsTest, OnlyRegularFilesBelowTheRootsAreOpened) {
  const fs::path root = m_root / "textures";
  TextureRoots roots({root});
  struct Case {
    const char* label;
    std::string name;
    std::optional<fs::path> resolved;
    const char* reason;
  };
  const std::string text = root.string();
  // A null reason marks a name that must resolve. Accepted names are compared with the final
  // target, so alias.png is expected to come back as wood.png and "sub/../wood.png" without its
  // dot-dot. The sibling and the secret file do exist, which shows that their refusal comes from
  // where they are and not from a failed lookup.
  const Case cases[] = {
      {"file below the root", text + "/wood.png", root / "wood.png", nullptr},
      {"file in a sub-folder", text + "/sub/stone.png", root / "sub" / "stone.png", nullptr},
      {"dot-dot that stays inside", text + "/sub/../wood.png", root / "wood.png", nullptr},
      {"link to a file inside", text + "/alias.png", root / "wood.png", nullptr},
      {"file URL", "file://" + text + "/wood.png", root / "wood.png", nullptr},
      {"dot-dot leaving the root", text + "/../rootX/sibling.png", std::nullopt, "outside the texture folders"},
      {"link leaving the root", text + "/escape.png", std::nullopt, "outside the texture folders"},
      {"absolute path elsewhere", (m_outside / "secret.png").string(), std::nullopt, "outside the texture folders"},
      {"device", "/dev/null", std::nullopt, "outside the texture folders"},
      {"the root itself", text, std::nullopt, "outside the texture folders"},
      {"folder", text + "/sub", std::nullopt, "not a regular file"},
      {"FIFO", text + "/pipe.png", std::nullopt, "not a regular file"},
      {"missing file", text + "/missing.png", std::nullopt, "cannot be resolved"},
      {"empty", "", std::nullopt, "empty name"},
      {"internal resource", "shader://scene/a", std::nullopt, "not a file name"},
      {"other scheme", "http://host/wood.png", std::nullopt, "not a file name"},
      {"file URL of a host", "file://server/share/wood.png", std::nullopt, "absolute local paths"},
      {"invalid UTF-8", text + "/wood\xff.png", std::nullopt, "not valid UTF-8"},
      {"relative without a data folder", "wood.png", std::nullopt, "relative path and no data folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh capture for each row keeps the warning of one refused name from satisfying the check
    // of the next.
    kalvo::test::LogCapture capture;
    EXPECT_EQ(roots.resolve(c.name), c.resolved);
    if (c.reason != nullptr) {
      EXPECT_TRUE(capture.contains(Level::Warning, std::string("[TextureRoots] Refused texture path")))
          << capture.text();
      EXPECT_TRUE(capture.contains(Level::Warning, c.reason)) << capture.text();
    } else {
      // An accepted name must leave the log empty, so a warning on a successful lookup fails the
      // row too.
      EXPECT_TRUE(capture.messages().empty()) << capture.text();
    }
  }
}

// The sibling file exists, so a comparison of plain path strings would accept it; the match has to
// end at a folder boundary.
TEST_F(TextureRootsTest, PrefixOfAFolderNameIsNotBelowIt) {
  // "<tmp>/root" must not accept "<tmp>/rootX/...".
  fs::create_directories(m_root / "root");
  TextureRoots roots({m_root / "root"});
  EXPECT_EQ(roots.resolve((m_root / "rootX" / "sibling.png").string()), std::nullopt);
}

TEST_F(TextureRootsTest, AddedRootsCount) {
  TextureRoots roots({m_root / "textures"});
  const std::string secret = (m_outside / "secret.png").string();
  EXPECT_EQ(roots.resolve(secret), std::nullopt);
  // The new root must take effect on the same object: the name refused just before now resolves.
  roots.addRoot(m_outside.path());
  EXPECT_EQ(roots.resolve(secret), m_outside / "secret.png");

  kalvo::test::LogCapture capture;
  roots.addRoot("relative/folder");
  EXPECT_TRUE(capture.contains(Level::Warning, "Texture root must be an absolute folder")) << capture.text();
  // Still the initial root and the added folder: the relative one was dropped with a warning.
  EXPECT_EQ(roots.getRoots().size(), 2u);
  roots.addRoot(m_outside.path());
  EXPECT_EQ(roots.getRoots().size(), 2u) << "a root already there is not added again";
}

TEST_F(TextureRootsTest, DefaultsAreTheHomeAndDataFolders) {
  // Has to come before the default construction below, which is expected to pick up the data
  // folder.
  quillo::data::setDataRoot(m_root / "textures");
  const auto list = TextureRoots().getRoots();
  const fs::path home = quillo::data::getSystemFolder(3);
  // The home entry is checked when the system reports one; an environment without it does not fail
  // the test.
  if (!home.empty()) {
    EXPECT_NE(std::find(list.begin(), list.end(), home), list.end());
  }
  EXPECT_NE(std::find(list.begin(), list.end(), m_root / "textures"), list.end());
  // Explicit roots leave the data folder out.
  EXPECT_EQ(TextureRoots({m_outside.path()}).getRoots(), std::vector<fs::path>{m_outside.path()});
}

TEST_F(TextureRootsTest, RelativeNamesArePlacedUnderTheDataFolder) {
  quillo::data::setDataRoot(m_root / "textures");
  TextureRoots roots({m_root / "textures"});
  EXPECT_EQ(roots.resolve("sub/stone.png"), m_root / "textures" / "sub" / "stone.png");
  // Joining a relative name to the data folder does not exempt it from the root check: this one
  // steps out of textures to an existing file and is refused.
  EXPECT_EQ(roots.resolve("../rootX/sibling.png"), std::nullopt);
}

TEST_F(TextureRootsTest, DevicesAreRefusedEvenBelowARoot) {
  // With /dev itself as a root the location check passes, so the refusal must come from the file
  // type. In the table above /dev/null is already refused for lying outside.
  TextureRoots roots({"/dev"});
  kalvo::test::LogCapture capture;
  EXPECT_EQ(roots.resolve("/dev/null"), std::nullopt);
  EXPECT_TRUE(capture.contains(Level::Warning, "not a regular file")) << capture.text();
}

}  // namespace
}  // namespace pryden
