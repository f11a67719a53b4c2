#include "logging/LogWorker.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "logging/Log.h"
#include "support/LogCapture.h"

namespace quillo::logging {
namespace {

using kalvo::test::LogCapture;

TEST(LogWorkerConcurrencyTest, KeepsOrderOfRecordsFromOneThreadAndLosesNoneFromMany) {
  LogCapture capture;
  constexpr int threads = 4;
  constexpr int perThread = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t] {
      for (int i = 0; i < perThread; ++i) {
        LOG(INFO) << t << ":" << i;
      }
    });
  }
  for (auto& w : workers) {
    w.join();
  }
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), static_cast<std::size_t>(threads * perThread));
  std::vector<int> next(threads, 0);
  for (const auto& m : messages) {
    const auto colon = m.text.find(':');
    const int t = std::stoi(m.text.substr(0, colon));
    const int i = std::stoi(m.text.substr(colon + 1));
    EXPECT_EQ(i, next[t]) << "thread " << t;
    next[t] = i + 1;
  }
}

// Threads keep logging while the worker is shut down and started again, over and over: a record
// reaches a running worker or is dropped, never a deleted worker (which ThreadSanitizer reports as a
// race with the delete).
TEST(LogWorkerConcurrencyTest, ShutdownWhileOtherThreadsSubmit) {
  constexpr int rounds = 40;
  std::atomic<bool> stop{false};
  std::atomic<int> submitted{0};
  std::vector<std::thread> loggers;
  for (int t = 0; t < 3; ++t) {
    loggers.emplace_back([&, t] {
      while (!stop.load()) {
        LOG(DEBUG) << "[Test] thread " << t;
        ++submitted;
      }
    });
  }
  for (int round = 0; round < rounds; ++round) {
    LogWorker::start();
    const int before = submitted.load();
    while (submitted.load() < before + 20) {
      std::this_thread::yield();
    }
    LogWorker::shutdown();
    EXPECT_EQ(LogWorker::instance(), nullptr);
  }
  stop = true;
  for (auto& logger : loggers) {
    logger.join();
  }
  LogCapture capture;
  LOG(INFO) << "[Test] after the rounds";
  EXPECT_TRUE(capture.contains("[Test] after the rounds"));
}

}  // namespace
}  // namespace quillo::logging
