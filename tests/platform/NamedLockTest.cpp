/*
 * Checks NamedLock, which gives a name to one holder at a time by locking a file in the runtime
 * folder. The tests go from the file's name, through taking, refusing, moving and releasing the
 * lock, to the probe, which tells whether a name is held without creating anything. The probe's
 * answers are checked as a table of cases, each of which first brings the same name into some
 * state, one of them with a child process as the holder. The fixtures build on
 * PrivateRuntimeFolderTest, and the lock files land in its m_folder.
 */
#include "platform/NamedLock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "detail/Probe.h"
#include "platform/SpawnedProcess.h"
#include "platform/fakes/ScriptedLockProbe.h"
#include "support/PrivateRuntimeFolderTest.h"
#include "support/ScratchFolder.h"

#include <fcntl.h>
#include <sys/file.h>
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
  // Special bytes become % and two hex digits, so a name cannot leave the folder. The percent sign
  // is escaped as well: "a%2Fb" gives a%252Fb and so stays apart from "a/b", which gives a%2Fb.
  // Letters outside ASCII are escaped byte by byte, and the explicit length 8 keeps the part after
  // the zero byte.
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
  // The two names differ only in the last of 1001 characters, so cutting them off would make them
  // equal; the short form has to depend on the whole name.
  const std::string b = a + "b";
  const auto fileA = NamedLock::lockFileName(a);
  const auto fileB = NamedLock::lockFileName(b);
  EXPECT_NE(fileA, fileB);
  // 255 bytes is the usual limit for one file name on Linux.
  EXPECT_LT(fileA.size(), 255u);
  EXPECT_EQ(fileA.find('/'), std::string::npos);

  // Escapes are never cut in half.
  const std::string escapes(200, '/');
  // 200 slashes would take 600 characters as escapes, so the name is cut. What stands between the
  // prefix and the ~ must be a multiple of 3 long; a remainder would mean that an escape such as
  // %2F was split.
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
  // A refused attempt leaves the object usable for another name.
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
  // st_mode holds the file type too, so the mask keeps just the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_uid, getuid());
}

TEST_F(NamedLockTest, HoldingObjectRefusesASecondName) {
  NamedLock lock;
  ASSERT_EQ(lock.tryAcquire("one"), LockResult::Acquired);
  // The answer is Failed and not HeldElsewhere, because the name "two" is free and it is the
  // object that is occupied. The other lock then shows that the refused attempt did not take
  // "two".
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
  // The refusal shows that the name is still locked after the move, not merely marked as held in
  // the new object.
  EXPECT_EQ(other.tryAcquire("moved"), LockResult::HeldElsewhere);
}

TEST_F(NamedLockTest, SymbolicLinkInPlaceOfTheLockFileIsRefused) {
  const auto target = m_folder / "target";
  // The link's target does not exist. Opening the lock file through the link with creation allowed
  // would make that target, which the last check rules out.
  std::filesystem::create_symlink(target, NamedLock::lockFilePath("linked"));
  NamedLock lock;
  EXPECT_EQ(lock.tryAcquire("linked"), LockResult::Failed);
  EXPECT_NE(lock.lastError().find("cannot open lock file"), std::string::npos) << lock.lastError();
  EXPECT_FALSE(std::filesystem::exists(target));
}

// No runtime folder of the user's own: the locks go to a shared $TMPDIR (sticky, writable by all)
// while it lives.
class SharedTemporaryFolder {
public:
  explicit SharedTemporaryFolder(const std::filesystem::path& folder) : m_path(folder) {
    std::filesystem::create_directory(m_path);
    // A separate chmod is needed because the umask limits the mode of a newly created folder.
    chmod(m_path.c_str(), 01777);
    // Without this variable the lookup moves on to TMPDIR.
    unsetenv("XDG_RUNTIME_DIR");
    if (const char* saved = std::getenv("TMPDIR")) {
      m_saved = saved;
    }
    setenv("TMPDIR", m_path.c_str(), 1);
  }
  ~SharedTemporaryFolder() {
    if (m_saved) {
      setenv("TMPDIR", m_saved->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  SharedTemporaryFolder(const SharedTemporaryFolder&) = delete;
  SharedTemporaryFolder& operator=(const SharedTemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }

private:
  std::filesystem::path m_path;
  // Empty when TMPDIR was not set, so that the destructor can tell "unset it" from "set it back to
  // an empty value".
  std::optional<std::string> m_saved;
};

TEST_F(NamedLockTest, SharedRuntimeFolderGetsAPrivateSubfolder) {
  const SharedTemporaryFolder shared(m_folder / "shared");
  // Asking for the path already creates the private subfolder: nothing has been locked when the
  // stat below finds it.
  const auto path = NamedLock::lockFilePath("x");
  EXPECT_EQ(path.parent_path(), shared.path() / ("kalvo-" + std::to_string(getuid())));
  struct stat info {};
  ASSERT_EQ(stat(path.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The probe's cases: each sets the name "probed" up in its own way.
class NamedLockProbeTest : public kalvo::test::PrivateRuntimeFolderTest {
public:
  ~NamedLockProbeTest() override {
    if (m_probeFd >= 0) {
      close(m_probeFd);
    }
  }

protected:
  // Ends the child before the base class cleans up, so that no holder outlives the test. m_holder
  // is null in the cases that start no child.
  void TearDown() override {
    if (m_holder) {
      m_holder->terminate();
      m_holder->waitForExit(std::chrono::seconds(10));
    }
    PrivateRuntimeFolderTest::TearDown();
  }

public:
  // The set-ups the cases name.
  void holdInThisProcess() { ASSERT_EQ(m_lock.tryAcquire("probed"), LockResult::Acquired); }

  void holdInAChild() {
    const auto ready = m_folder / "ready";
    std::string error;
    m_holder = SpawnedProcess::start({kalvo::test::platformProbe(), {"hold-lock", "probed", ready.string()}, {}}, error);
    ASSERT_NE(m_holder, nullptr) << error;
    // The child reports through this file once it has tried for the lock. Probing without the wait
    // could come too early and find the name free; the text then tells whether the child really
    // got the lock.
    ASSERT_TRUE(kalvo::test::waitForFile(ready));
    ASSERT_EQ(kalvo::test::ScratchFolder::read(ready), "acquired");
  }

  // Leaves a lock file that nobody holds. The probe must answer NotFound for it, just as for a
  // name without a file.
  void releasedEarlier() {
    NamedLock earlier;
    ASSERT_EQ(earlier.tryAcquire("probed"), LockResult::Acquired);
    ASSERT_TRUE(earlier.release());
  }

  void lockFileOfMode000() {
    const auto path = NamedLock::lockFilePath("probed");
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
  }

  void folderInPlace() { ASSERT_TRUE(std::filesystem::create_directory(NamedLock::lockFilePath("probed"))); }

  void linkInPlace() {
    // The link leads nowhere, yet the case expects ELOOP and not NotFound: that is the error open
    // gives for a link when told not to follow it.
    std::filesystem::create_symlink(m_folder / "elsewhere", NamedLock::lockFilePath("probed"));
  }

  // Another probe is under way at the same moment: its shared lock is no holder.
  void probedAtTheSameTime() {
    releasedEarlier();
    // Stays open until the fixture's destructor, because closing it would drop the shared lock
    // before the probe runs.
    m_probeFd = open(NamedLock::lockFilePath("probed").c_str(), O_RDONLY);
    ASSERT_GE(m_probeFd, 0);
    ASSERT_EQ(flock(m_probeFd, LOCK_SH | LOCK_NB), 0);
  }

protected:
  NamedLock m_lock;
  std::unique_ptr<SpawnedProcess> m_holder;
  int m_probeFd = -1;
};

// One row of the probe's table: how to prepare the name "probed", and the state and errno value
// the probe must then report.
struct ProbeCase {
  const char* name;
  void (NamedLockProbeTest::*setUp)();  // none: the name was never used
  LockProbeState state;
  int error;
  // Set where the answer comes from file permissions. Root is not bound by them, so the test skips
  // such a case for root.
  bool deniesOnlyOthersThanRoot;
};

// ctest lists a case by its name.
void PrintTo(const ProbeCase& c, std::ostream* out) {
  *out << c.name;
}

// ProbeCase points at members of NamedLockProbeTest and is the parameter type here, so the set-ups
// have to live in a class declared before both.
class NamedLockProbe : public NamedLockProbeTest, public testing::WithParamInterface<ProbeCase> {};

TEST_P(NamedLockProbe, TellsWhetherTheNameIsHeld) {
  const ProbeCase& c = GetParam();
  if (c.deniesOnlyOthersThanRoot && geteuid() == 0) {
    GTEST_SKIP() << "running as root, which opens a lock file of mode 000 all the same: the access-denied "
                    "answer cannot be shown here";
  }
  // An ASSERT that fails inside a set-up leaves only that function; the test goes on from here,
  // already marked as failed.
  if (c.setUp != nullptr) {
    (this->*c.setUp)();
  }
  const auto path = NamedLock::lockFilePath("probed");
  // symlink_status looks at the entry itself, so the link that leads nowhere counts as present.
  // exists() would follow it and say that nothing is there.
  const bool existed = std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found;
  const LockProbe probe = NamedLock::probe("probed");
  EXPECT_EQ(probe.state, c.state);
  EXPECT_EQ(probe.error, c.error);
  // Asking never makes the file.
  EXPECT_EQ(std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found, existed);
}

// The last argument names each case after its row, for example "HeldByAChild", in place of a
// number. gtest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedLockProbe,
    testing::Values(ProbeCase{"HeldByThisProcess", &NamedLockProbeTest::holdInThisProcess, LockProbeState::Held, 0, false},
                    ProbeCase{"HeldByAChild", &NamedLockProbeTest::holdInAChild, LockProbeState::Held, 0, false},
                    ProbeCase{"NeverUsed", nullptr, LockProbeState::NotFound, 0, false},
                    ProbeCase{"ReleasedEarlier", &NamedLockProbeTest::releasedEarlier, LockProbeState::NotFound, 0, false},
                    ProbeCase{"ProbedAtTheSameTime", &NamedLockProbeTest::probedAtTheSameTime, LockProbeState::NotFound,
                              0, false},
                    ProbeCase{"LockFileOfMode000", &NamedLockProbeTest::lockFileOfMode000, LockProbeState::AccessDenied,
                              EACCES, true},
                    ProbeCase{"FolderInPlace", &NamedLockProbeTest::folderInPlace, LockProbeState::Failed, EINVAL, false},
                    ProbeCase{"LinkInPlace", &NamedLockProbeTest::linkInPlace, LockProbeState::Failed, ELOOP, false}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST_F(NamedLockTest, ProbingAHeldNameInAChildThatEndedFindsItFree) {
  const auto ready = m_folder / "ready";
  std::string error;
  auto holder = SpawnedProcess::start({kalvo::test::platformProbe(), {"hold-lock", "child", ready.string()}, {}}, error);
  ASSERT_NE(holder, nullptr) << error;
  ASSERT_TRUE(kalvo::test::waitForFile(ready));
  EXPECT_EQ(NamedLock::probe("child").state, LockProbeState::Held);
  NamedLock mine;
  EXPECT_EQ(mine.tryAcquire("child"), LockResult::HeldElsewhere);
  ASSERT_TRUE(holder->terminate());
  // The system releases the lock when the process ends, so the probe below must not run before
  // this wait is over.
  ASSERT_TRUE(holder->waitForExit(std::chrono::seconds(10)));
  // The system dropped the dead holder's lock.
  EXPECT_EQ(NamedLock::probe("child").state, LockProbeState::NotFound);
  // The same object that was refused above may try again for the same name.
  EXPECT_EQ(mine.tryAcquire("child"), LockResult::Acquired);
}

// Unlike lockFilePath, which makes the private subfolder, a probe has to leave the shared folder
// empty and take the missing subfolder as a free name.
TEST_F(NamedLockTest, ProbeMakesNoFolderInASharedRuntimeFolder) {
  const SharedTemporaryFolder shared(m_folder / "shared");
  EXPECT_EQ(NamedLock::probe("x").state, LockProbeState::NotFound);
  EXPECT_TRUE(std::filesystem::is_empty(shared.path()));
}

TEST_F(NamedLockTest, InstalledProbeAnswersUntilItGoes) {
  NamedLock held;
  ASSERT_EQ(held.tryAcquire("real"), LockResult::Acquired);
  {
    // While this object lives it answers NamedLock::probe in place of the lock files. A name
    // without a scripted answer is reported as NotFound, even "real", which is held at that
    // moment; probeLockFile still looks at the file.
    ScriptedLockProbe scripted;
    scripted.setAnswer("denied", {LockProbeState::AccessDenied, EACCES});
    scripted.setAnswer("broken", {LockProbeState::Failed, EIO});
    EXPECT_EQ(NamedLock::probe("denied").state, LockProbeState::AccessDenied);
    const auto broken = NamedLock::probe("broken");
    EXPECT_EQ(broken.state, LockProbeState::Failed);
    EXPECT_EQ(broken.error, EIO);
    EXPECT_EQ(NamedLock::probe("real").state, LockProbeState::NotFound);  // not scripted
    EXPECT_EQ(NamedLock::probeLockFile("real").state, LockProbeState::Held);
    // "real" is listed once although it was asked about twice, since the probeLockFile call does
    // not pass through the script.
    EXPECT_EQ(scripted.askedNames(), (std::vector<std::string>{"denied", "broken", "real"}));
  }
  EXPECT_EQ(NamedLock::probe("real").state, LockProbeState::Held);
}

}  // namespace
}  // namespace quillo::platform
