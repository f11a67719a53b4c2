/*
 * Checks that probing a name and acquiring it do not disturb each other when they overlap in time.
 * Threads of one process are enough for this, because flock ties a lock to the open file
 * description: two separate opens of one file conflict even within a process.
 */
#include "platform/NamedLock.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/PrivateRuntimeFolderTest.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quillo::platform {
namespace {

using NamedLockConcurrencyTest = kalvo::test::PrivateRuntimeFolderTest;

// A probe holds a shared lock for a moment; a program starting right then must not take it for
// another instance and give up.
TEST_F(NamedLockConcurrencyTest, AcquirerWaitsOutAProbeInProgress) {
  {
    // Taken and dropped only to leave a lock file behind, since the open below does not create
    // one.
    NamedLock earlier;
    ASSERT_EQ(earlier.tryAcquire("name"), LockResult::Acquired);
  }
  const int probeFd = open(NamedLock::lockFilePath("name").c_str(), O_RDONLY);
  ASSERT_GE(probeFd, 0);
  ASSERT_EQ(flock(probeFd, LOCK_SH | LOCK_NB), 0);
  std::thread probeEnds([probeFd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Closing the descriptor drops the shared lock, so tryAcquire has to outlast a refusal of
    // about 30 milliseconds.
    close(probeFd);
  });
  NamedLock lock;
  EXPECT_EQ(lock.tryAcquire("name"), LockResult::Acquired);
  probeEnds.join();
  EXPECT_EQ(NamedLock::probe("name").state, LockProbeState::Held);
}

TEST_F(NamedLockConcurrencyTest, ProbesFromManyThreadsSeeTheHolderAndNeverEachOther) {
  NamedLock held;
  ASSERT_EQ(held.tryAcquire("held"), LockResult::Acquired);
  {
    NamedLock earlier;
    ASSERT_EQ(earlier.tryAcquire("free"), LockResult::Acquired);
  }
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&wrong] {
      for (int i = 0; i < 200; ++i) {
        // A comparison adds 0 or 1, so the counter collects the wrong answers among 4 * 200 * 2 =
        // 1600 probes.
        wrong += NamedLock::probe("held").state != LockProbeState::Held;
        wrong += NamedLock::probe("free").state != LockProbeState::NotFound;
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace quillo::platform
