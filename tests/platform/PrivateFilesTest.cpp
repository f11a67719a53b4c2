/*
 * Runs ensurePrivateFolders on real folders inside a scratch directory and reads the resulting
 * permission bits back from the disk. One test follows a path whose last three folders are
 * missing, the other gives paths that must be turned down with a reason in the error text.
 */
#include "platform/PrivateFiles.h"

#include <gtest/gtest.h>

#include "support/ScratchFolder.h"

namespace quillo::platform {
namespace {

using kalvo::test::ScratchFolder;

TEST(PrivateFilesTest, MissingParentsAreMadePrivateAndExistingOnesAreLeftAlone) {
  ScratchFolder scratch;
  // These bits differ from 0700, so the later check can tell an untouched folder from a tightened
  // one.
  chmod(scratch.path().c_str(), 0755);
  const auto folder = scratch.file("a") / "b" / "c";
  std::string error;
  ASSERT_TRUE(ensurePrivateFolders(folder, error)) << error;
  EXPECT_EQ(ScratchFolder::modeOf(folder), 0700u);
  EXPECT_EQ(ScratchFolder::modeOf(scratch.file("a")), 0700u);
  EXPECT_EQ(ScratchFolder::modeOf(scratch.file("a") / "b"), 0700u);
  EXPECT_EQ(ScratchFolder::modeOf(scratch.path()), 0755u);
  EXPECT_TRUE(ensurePrivateFolders(folder, error)) << error;
}

TEST(PrivateFilesTest, AFileOrALinkInThePathIsRefused) {
  ScratchFolder scratch;
  const auto file = scratch.write("file", "x");
  std::filesystem::create_directory(scratch.file("target"));
  std::filesystem::create_directory_symlink(scratch.file("target"), scratch.file("link"));
  // The link leads to a real folder, so a check that follows links would accept it.
  for (const auto& folder : {file, file / "below", scratch.file("link")}) {
    SCOPED_TRACE(folder.string());
    std::string error;
    EXPECT_FALSE(ensurePrivateFolders(folder, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace quillo::platform
