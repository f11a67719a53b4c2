#include "platform/PrivateFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/ScratchFolder.h"

namespace quillo::platform {
namespace {

using kalvo::test::ScratchFolder;

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(PrivateFilesTest, MissingParentsAreMadePrivateAndExistingOnesAreLeftAlone) {
  ScratchFolder scratch;
  chmod(scratch.path().c_str(), 0755);
  const auto folder = scratch.file("a") / "b" / "c";
  std::string error;
  ASSERT_TRUE(ensurePrivateFolders(folder, error)) << error;
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(scratch.file("a")), 0700u);
  EXPECT_EQ(modeOf(scratch.file("a") / "b"), 0700u);
  EXPECT_EQ(modeOf(scratch.path()), 0755u);
  EXPECT_TRUE(ensurePrivateFolders(folder, error)) << error;
}

TEST(PrivateFilesTest, AFileOrALinkInThePathIsRefused) {
  ScratchFolder scratch;
  const auto file = scratch.write("file", "x");
  std::filesystem::create_directory(scratch.file("target"));
  std::filesystem::create_directory_symlink(scratch.file("target"), scratch.file("link"));
  for (const auto& folder : {file, file / "below", scratch.file("link")}) {
    SCOPED_TRACE(folder.string());
    std::string error;
    EXPECT_FALSE(ensurePrivateFolders(folder, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace quillo::platform
