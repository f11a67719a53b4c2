/*
 * Exercises the shared cache of senders from several threads at once: first many lookups of one
 * key, then requests that run while another thread keeps emptying the cache. The cache outlives a
 * single test, so both tests empty it at their end.
 */
#include "plugin/senders/RestSender.h"

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "support/LoopbackHttpServer.h"

namespace pryden::shared {
namespace {

using kalvo::test::LoopbackHttpServer;

TEST(RestSenderConcurrencyTest, ThreadsAskingForOneKeyShareOneInstance) {
  RestSender::clearCache();
  constexpr int threadCount = 16;
  std::vector<std::shared_ptr<RestSender>> seen(threadCount);
  // Holds the threads back until all 16 have arrived, so that the lookups meet the empty cache as
  // close together as possible.
  std::latch start(threadCount);
  std::vector<std::thread> threads;
  for (int i = 0; i < threadCount; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[static_cast<std::size_t>(i)] = RestSender::getCached("http://127.0.0.1:61056/pryden/v1", 1000);
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (const auto& instance : seen) {
    EXPECT_EQ(instance, seen.front());
  }
  EXPECT_EQ(RestSender::getCached("http://127.0.0.1:61056/pryden/v1", 1000), seen.front());
  RestSender::clearCache();
}

// The plug-in's end clears the cache while, say, the ping thread is still in a request.
TEST(RestSenderConcurrencyTest, ClearingTheCacheNeverFreesAClientInUse) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{200, "{}"}; });
  const std::string base = server.baseUrl() + "/pryden/v1";
  constexpr int senderCount = 4;
  constexpr int requestsEach = 8;
  std::atomic<int> succeeded{0};
  std::atomic<bool> isSending{true};
  std::vector<std::thread> senders;
  for (int i = 0; i < senderCount; ++i) {
    senders.emplace_back([&] {
      for (int r = 0; r < requestsEach; ++r) {
        // No local copy of the pointer is kept, so the request relies on what getCached returned
        // to keep the client alive until the expression ends.
        succeeded += RestSender::getCached(base, 5000)->get("/status/ping").status_code() == 200;
      }
    });
  }
  std::thread clearing([&] {
    while (isSending) {
      RestSender::clearCache();
      std::this_thread::yield();
    }
  });
  for (auto& thread : senders) {
    thread.join();
  }
  // Set only after the senders are joined, so the clearing goes on for as long as there are
  // requests.
  isSending = false;
  clearing.join();
  EXPECT_EQ(succeeded, senderCount * requestsEach);
  RestSender::clearCache();
}

}  // namespace
}  // namespace pryden::shared
