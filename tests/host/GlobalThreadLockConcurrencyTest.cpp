/*
 * Has four threads compete for the global thread lock and checks that two are never inside at
 * once, both by a shared counter and by the lock's own record. A second test covers one thread
 * that locks twice, and an unlock by a thread that is not the holder.
 */
#include "host/threads/GlobalThreadLock.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "detail/HostTest.h"
#include "host/threads/C4DThread.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using GlobalThreadLockTest = test::ScenarioTest;

class Locker : public C4DThread {
public:
  Locker(std::string name, std::atomic<int>& inside, std::atomic<bool>& overlapped)
      : m_name(std::move(name)), m_inside(inside), m_overlapped(overlapped) {}
  // Waits for Main here and not in a base destructor, because Main uses the members below, which
  // are gone by then.
  ~Locker() override { End(true); }
  void Main() override {
    for (int i = 0; i < kRounds; ++i) {
      GeThreadLock();
      // The increment yields the new count; more than 1 means that another thread is inside the
      // lock too.
      if (++m_inside != 1) {
        m_overlapped = true;
      }
      // Lets other threads run while the lock is held, which makes an overlap more likely to show.
      std::this_thread::yield();
      --m_inside;
      GeThreadUnlock();
    }
  }
  const char* GetThreadName() override { return m_name.c_str(); }

  static constexpr int kRounds = 50;

private:
  std::string m_name;
  // Shared by the four threads, so both flags are atomic and must outlive them.
  std::atomic<int>& m_inside;
  std::atomic<bool>& m_overlapped;
};

TEST_F(GlobalThreadLockTest, OneHolderAtATimeInTheRecordersOrder) {
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::array<std::unique_ptr<Locker>, 4> threads;
  for (std::size_t i = 0; i < threads.size(); ++i) {
    threads[i] = std::make_unique<Locker>("Locker " + std::to_string(i), inside, overlapped);
  }
  for (auto& thread : threads) {
    ASSERT_TRUE(thread->Start());
  }
  for (auto& thread : threads) {
    thread->Wait();
  }
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(GlobalThreadLock::isHeld());

  // Each lock is followed by the unlock of the same holder; every thread held it every round.
  const auto records = GlobalThreadLock::records();
  // 4 threads x 50 rounds x 2 calls = 400 records. An ASSERT, because the loop reads them in
  // pairs.
  ASSERT_EQ(records.size(), 4u * Locker::kRounds * 2);
  std::map<std::string, int> holds;
  for (std::size_t i = 0; i < records.size(); i += 2) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].kind, ThreadLockRecord::Kind::Lock);
    EXPECT_EQ(records[i + 1].kind, ThreadLockRecord::Kind::Unlock);
    EXPECT_EQ(records[i].ordinal, records[i + 1].ordinal);
    EXPECT_EQ(records[i].thread, records[i + 1].thread);
    ++holds[records[i].thread.utf8()];
  }
  ASSERT_EQ(holds.size(), 4u);
  for (const auto& [name, count] : holds) {
    EXPECT_EQ(count, Locker::kRounds) << name;
  }
}

TEST_F(GlobalThreadLockTest, AHolderMayLockAgainAndOthersCannotUnlock) {
  GeThreadLock();
  GeThreadLock();
  // Undoes the inner lock; the outer one still holds.
  GeThreadUnlock();
  EXPECT_TRUE(GlobalThreadLock::isHeld());

  kalvo::test::LogCapture log;
  std::thread([] { GeThreadUnlock(); }).join();
  EXPECT_TRUE(log.contains("[Host] GeThreadUnlock: the calling thread does not hold the global thread lock"));
  EXPECT_TRUE(GlobalThreadLock::isHeld());

  GeThreadUnlock();
  EXPECT_FALSE(GlobalThreadLock::isHeld());
  const auto records = GlobalThreadLock::records();
  // Two and not four: the inner lock and unlock leave no record, and neither does the refused
  // unlock.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].thread.utf8(), "main");
  EXPECT_EQ(records[1].kind, ThreadLockRecord::Kind::Unlock);
}

}  // namespace
}  // namespace kvhost
