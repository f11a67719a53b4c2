/*
 * Checks that a named mutex has one holder at a time, both among objects of one process and
 * between two processes. A name becomes free again through an explicit release, through the
 * holder's destructor, or through the death of the process that holds it. The fixture supplies the
 * folder in which the lock files are made, so a test can put an obstacle there to force a failure.
 */
#include "scenemodel/ApplicationMutex.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/PrivateRuntimeFolderTest.h"

#include <sys/wait.h>
#include <unistd.h>

#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::logging::Level;

using ApplicationMutexTest = kalvo::test::PrivateRuntimeFolderTest;

TEST_F(ApplicationMutexTest, SecondObjectOfOneProcessIsRefused) {
  ApplicationMutex first;
  ApplicationMutex second;
  ASSERT_TRUE(first.acquire(ApplicationMutex::defaultName));
  EXPECT_EQ(first.getName(), u"Global\\KalvoStandalone");
  EXPECT_FALSE(second.acquire(ApplicationMutex::defaultName));
  EXPECT_FALSE(second.isHeld());
  // A refused object does not keep the name it asked for, so an empty name goes together with not
  // holding.
  EXPECT_TRUE(second.getName().empty());
}

TEST_F(ApplicationMutexTest, AcquireTwiceKeepsTheHeldMutex) {
  ApplicationMutex mutex;
  ASSERT_TRUE(mutex.acquire(u"first"));
  // An object holds one name at a time. The refused call must neither drop "first" nor take
  // "second", which the other object proves below.
  EXPECT_FALSE(mutex.acquire(u"second"));
  EXPECT_EQ(mutex.getName(), u"first");
  ApplicationMutex other;
  EXPECT_FALSE(other.acquire(u"first"));
  EXPECT_TRUE(other.acquire(u"second"));
}

TEST_F(ApplicationMutexTest, ReleaseFreesTheNameAndLogsNothing) {
  kalvo::test::LogCapture capture;
  ApplicationMutex mutex;
  // Releasing without holding is allowed and does nothing, not even log.
  mutex.releaseMutex();
  ASSERT_TRUE(mutex.acquire(u"name"));
  mutex.releaseMutex();
  EXPECT_FALSE(mutex.isHeld());
  EXPECT_TRUE(mutex.acquire(u"name"));
  mutex.releaseMutex();
  EXPECT_TRUE(capture.messages().empty()) << capture.text();
}

TEST_F(ApplicationMutexTest, DestroyingTheHolderFreesTheName) {
  {
    ApplicationMutex holder;
    ASSERT_TRUE(holder.acquire(u"scoped"));
  }
  ApplicationMutex next;
  EXPECT_TRUE(next.acquire(u"scoped"));
}

TEST_F(ApplicationMutexTest, MutexThatCannotBeCreatedIsNotAcquired) {
  kalvo::test::LogCapture capture;
  // A folder where the lock file should be makes creating the mutex fail.
  std::filesystem::create_directory(m_folder / "kalvo-mutex-blocked.lock");
  ApplicationMutex mutex;
  EXPECT_FALSE(mutex.acquire(u"blocked"));
  EXPECT_FALSE(mutex.isHeld());
  EXPECT_TRUE(capture.contains(Level::Warning, "[ApplicationMutex] Could not create mutex blocked:")) << capture.text();

  // 0xD800 opens a surrogate pair that the terminating zero never completes, so the name cannot be
  // converted.
  const char16_t loneSurrogate[] = {u'a', char16_t(0xD800), 0};
  EXPECT_FALSE(mutex.acquire(loneSurrogate));
  EXPECT_TRUE(capture.contains(Level::Warning, "the name is not valid UTF-16")) << capture.text();
}

// Waits for the child to report on the pipe whether it acquired the mutex.
char readChildReport(int fd) {
  char report = 0;
  // End of file or a read error gives 0, which differs from both 'y' and 'n'.
  return read(fd, &report, 1) == 1 ? report : 0;
}

TEST_F(ApplicationMutexTest, HeldByAnotherProcessUntilThatProcessIsKilled) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    // The child only takes the mutex and waits to be killed; it must not return into the tests.
    auto* mutex = new ApplicationMutex;
    const char report = mutex->acquire(ApplicationMutex::defaultName) ? 'y' : 'n';
    if (write(pipeFds[1], &report, 1) != 1) {
      _exit(2);
    }
    for (;;) {
      pause();
    }
  }
  // The parent must close its own write end, or the read below would block forever if the child
  // died without reporting.
  close(pipeFds[1]);
  ASSERT_EQ(readChildReport(pipeFds[0]), 'y');
  close(pipeFds[0]);

  ApplicationMutex mutex;
  EXPECT_FALSE(mutex.acquire(ApplicationMutex::defaultName));

  // Killed without any chance to release: the system drops the lock with the process.
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  // The signal only starts the child's end. Waiting for it ensures that the lock is gone before
  // the next attempt.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(mutex.acquire(ApplicationMutex::defaultName));
}

}  // namespace
}  // namespace pryden::shared
