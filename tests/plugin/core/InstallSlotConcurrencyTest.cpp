/*
 * Puts InstallSlot under load from several threads, once empty and once while its implementation
 * is being replaced. The empty slot has to count each get but log one error, and get has to hand
 * out shared ownership so that a caller's object outlives its replacement.
 */
#include "plugin/core/InstallSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"

namespace pryden {
namespace {

class IValue {
public:
  virtual ~IValue() = default;
  virtual int value() = 0;
};

// Counts the implementations alive, so a test sees every replaced one released.
class Value final : public IValue {
public:
  explicit Value(std::atomic<int>& alive) : m_alive(alive) { ++m_alive; }
  ~Value() override { --m_alive; }
  int value() override { return 7; }

private:
  std::atomic<int>& m_alive;
};

TEST(InstallSlotConcurrencyTest, ThreadsUsingAnEmptySlotAtOnceReportItOnceAndCountEveryUse) {
  kalvo::test::LogCapture log;
  InstallSlot<IValue> slot("IValue", "values");
  constexpr int kThreads = 8;
  constexpr int kCalls = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) {
        EXPECT_EQ(slot.get(), nullptr);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  // No use may be lost: 8 threads with 500 calls each give 4000.
  EXPECT_EQ(slot.state().uninstalledUses, static_cast<std::uint64_t>(kThreads * kCalls));
  int reports = 0;
  for (const auto& message : log.messages()) {
    reports += message.text.find("[Slots] ERROR: IValue") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(reports, 1);
}

TEST(InstallSlotConcurrencyTest, CallersKeepWhatTheyGotWhileAnotherThreadReplacesIt) {
  // Declared outside the slot's scope because each Value keeps a reference to it and counts down
  // when destroyed.
  std::atomic<int> alive{0};
  {
    InstallSlot<IValue> slot("IValue", "values");
    slot.install(std::make_shared<Value>(alive));
    std::atomic<bool> stop{false};
    std::thread replacing([&] {
      for (int i = 0; i < 2000; ++i) {
        slot.install(std::make_shared<Value>(alive));
      }
      stop = true;
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
      callers.emplace_back([&] {
        while (!stop) {
          const std::shared_ptr<IValue> held = slot.get();
          // A failed ASSERT in a lambda returns from that lambda alone, so it ends this one
          // caller.
          ASSERT_NE(held, nullptr);
          EXPECT_EQ(held->value(), 7);
        }
      });
    }
    replacing.join();
    for (std::thread& caller : callers) {
      caller.join();
    }
    // All callers have joined and dropped their pointers, so of the 2001 objects made only the
    // last, held by the slot, remains.
    EXPECT_EQ(alive, 1) << "every replaced implementation is released";
    EXPECT_EQ(slot.state().uninstalledUses, 0u);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace pryden
