/*
 * Checks where the platform code finds the temporary, application data and executable folders.
 * Some answers depend on environment variables, which the whole process shares, so the fixture
 * takes TMPDIR away before each test and a test clears the variables it sets.
 */
#include "platform/Folders.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace quillo::platform {
namespace {

class PlatformFoldersTest : public testing::Test {
protected:
  void SetUp() override {
    if (const char* tmp = std::getenv("TMPDIR")) m_savedTmp = tmp;
    unsetenv("TMPDIR");
  }
  void TearDown() override {
    // TMPDIR stays unset afterwards if it was unset or empty before.
    if (!m_savedTmp.empty()) setenv("TMPDIR", m_savedTmp.c_str(), 1);
  }
  std::string m_savedTmp;
};

TEST_F(PlatformFoldersTest, UserTemporaryFolderIsPrivate) {
  const auto folder = userTemporaryFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.string().back(), '/');
  struct stat info {};
  // parent_path() only drops the final slash here ("/a/b/" gives "/a/b"). With the slash, lstat
  // would follow a link to a folder instead of describing the link itself.
  ASSERT_EQ(lstat(folder.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, getuid());
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PlatformFoldersTest, TmpdirOverrides) {
  setenv("TMPDIR", "/var/tmp", 1);
  // The slash at the end is added to the variable's value, and path comparison does tell the two
  // forms apart.
  EXPECT_EQ(userTemporaryFolder(), std::filesystem::path("/var/tmp/"));
  unsetenv("TMPDIR");
}

TEST_F(PlatformFoldersTest, XdgVariablesChooseAppDataFolders) {
  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("XDG_CONFIG_HOME", "/x/config", 1);
  EXPECT_EQ(knownFolder(KnownFolder::LocalAppData), std::filesystem::path("/x/data"));
  EXPECT_EQ(knownFolder(KnownFolder::RoamingAppData), std::filesystem::path("/x/config"));
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  // XDG_DATA_HOME is looked up on each call, so clearing it brings the default back at once.
  EXPECT_TRUE(knownFolder(KnownFolder::LocalAppData).string().ends_with(".local/share"));
}

TEST_F(PlatformFoldersTest, ExecutableFolderHoldsThisTest) {
  EXPECT_TRUE(std::filesystem::exists(executableFolder() / "platformTest"));
}

}  // namespace
}  // namespace quillo::platform
