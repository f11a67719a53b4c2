#include "platform/NamedLock.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/PrivateRuntimeFolderTest.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quillo::platform {
namespace {

using NamedLockTest = kalvo::test::PrivateRuntimeFolderTest;

TEST_F(NamedLockTest, NamesMapToPlainFileNamesInTheRuntimeFolder) {
  struct Case {
    std::string name;
    std::string fileName;
  };
  const Case cases[] = {
      {"Global\\KalvoStandalone", "kalvo-mutex-Global%5CKalvoStandalone.lock"},
      {"../../etc/passwd", "kalvo-mutex-%2E%2E%2F%2E%2E%2Fetc%2Fpasswd.lock"},
      {"a%2Fb", "kalvo-mutex-a%252Fb.lock"},
      {"", "kalvo-mutex-.lock"},
      {std::string("nul\0byte", 8), "kalvo-mutex-nul%00byte.lock"},
      {"Ünï", "kalvo-mutex-%C3%9Cn%C3%AF.lock"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NamedLock::lockFileName(c.name), c.fileName);
    EXPECT_EQ(NamedLock::lockFilePath(c.name), m_folder / c.fileName);
  }
}

TEST_F(NamedLockTest, LongNamesAreShortenedAndStayDistinct) {
  const std::string a(1000, 'a');
  const std::string b = a + "b";
  const auto fileA = NamedLock::lockFileName(a);
  const auto fileB = NamedLock::lockFileName(b);
  EXPECT_NE(fileA, fileB);
  EXPECT_LT(fileA.size(), 255u);
  EXPECT_EQ(fileA.find('/'), std::string::npos);

  // Escapes are never cut in half.
  const std::string escapes(200, '/');
  const auto file = NamedLock::lockFileName(escapes);
  const auto body = file.substr(0, file.find('~'));
  EXPECT_EQ((body.size() - std::string("kalvo-mutex-").size()) % 3, 0u);
}

TEST_F(NamedLockTest, SecondHolderIsRefusedUntilTheFirstReleases) {
  NamedLock first;
  NamedLock second;
  ASSERT_EQ(first.tryAcquire("name"), LockResult::Acquired);
  EXPECT_EQ(second.tryAcquire("name"), LockResult::HeldElsewhere);
  EXPECT_FALSE(second.isHeld());
  EXPECT_EQ(second.tryAcquire("other"), LockResult::Acquired);

  EXPECT_TRUE(first.release());
  EXPECT_FALSE(first.isHeld());
  NamedLock third;
  EXPECT_EQ(third.tryAcquire("name"), LockResult::Acquired);
}

TEST_F(NamedLockTest, LockFileIsPrivate) {
  NamedLock lock;
  ASSERT_EQ(lock.tryAcquire("private"), LockResult::Acquired);
  struct stat info {};
  ASSERT_EQ(stat(NamedLock::lockFilePath("private").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_uid, getuid());
}

TEST_F(NamedLockTest, HoldingObjectRefusesASecondName) {
  NamedLock lock;
  ASSERT_EQ(lock.tryAcquire("one"), LockResult::Acquired);
  EXPECT_EQ(lock.tryAcquire("two"), LockResult::Failed);
  EXPECT_TRUE(lock.isHeld());
  NamedLock other;
  EXPECT_EQ(other.tryAcquire("two"), LockResult::Acquired);
}

TEST_F(NamedLockTest, MovedLockKeepsTheName) {
  NamedLock first;
  ASSERT_EQ(first.tryAcquire("moved"), LockResult::Acquired);
  NamedLock moved = std::move(first);
  EXPECT_FALSE(first.isHeld());  // NOLINT: checking the moved-from state
  EXPECT_TRUE(moved.isHeld());
  NamedLock other;
  EXPECT_EQ(other.tryAcquire("moved"), LockResult::HeldElsewhere);
}

TEST_F(NamedLockTest, SymbolicLinkInPlaceOfTheLockFileIsRefused) {
  const auto target = m_folder / "target";
  std::filesystem::create_symlink(target, NamedLock::lockFilePath("linked"));
  NamedLock lock;
  EXPECT_EQ(lock.tryAcquire("linked"), LockResult::Failed);
  EXPECT_NE(lock.lastError().find("cannot open lock file"), std::string::npos) << lock.lastError();
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(NamedLockTest, SharedRuntimeFolderGetsAPrivateSubfolder) {
  const auto shared = m_folder / "shared";
  std::filesystem::create_directory(shared);
  chmod(shared.c_str(), 01777);
  unsetenv("XDG_RUNTIME_DIR");
  const char* savedTmp = std::getenv("TMPDIR");
  const std::string tmp = savedTmp ? savedTmp : "";
  setenv("TMPDIR", shared.c_str(), 1);

  const auto path = NamedLock::lockFilePath("x");
  EXPECT_EQ(path.parent_path(), shared / ("kalvo-" + std::to_string(getuid())));
  struct stat info {};
  ASSERT_EQ(stat(path.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  if (savedTmp) {
    setenv("TMPDIR", tmp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace quillo::platform
