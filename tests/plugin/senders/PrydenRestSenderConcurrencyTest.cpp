/*
 * Runs four request threads against one shared sender while a fifth keeps switching its base
 * address between two loopback servers. A latch releases them together, and the switching ends
 * only after the request threads are joined. The two servers' request counts must then add up to
 * what was sent.
 */
#include "plugin/senders/PrydenRestSender.h"

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/LoopbackHttpServer.h"

namespace pryden::shared {
namespace {

using kalvo::test::LoopbackHttpServer;

// The network client points the shared sender at another port while the ping thread and a transfer
// are in requests: each request goes whole to one of the two addresses.
TEST(PrydenRestSenderConcurrencyTest, ANewBaseAddressWhileRequestsRunSendsEachToOneOfThem) {
  const auto answer = [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{200, "{}"}; };
  LoopbackHttpServer first(answer);
  LoopbackHttpServer second(answer);
  const std::string addresses[] = {first.baseUrl() + "/pryden/v1", second.baseUrl() + "/pryden/v1"};
  PrydenRestSender sender(addresses[0], 5000);
  const auto sceneId = quillo::data::uuidFromString("0c4f4a3e-1b2c-4d5e-8f90-a1b2c3d4e5f6");

  constexpr int senderCount = 4;
  constexpr int requestsEach = 10;
  std::atomic<int> succeeded{0};
  std::atomic<bool> isSending{true};
  // Five arrivals, four requesting threads and the switching one, so none begins before all exist.
  std::latch start(senderCount + 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < senderCount; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int r = 0; r < requestsEach; ++r) {
        succeeded += sender.activateScene(sceneId).success;
      }
    });
  }
  std::thread switching([&] {
    start.arrive_and_wait();
    for (int i = 0; isSending; ++i) {
      // Even rounds set the first address, odd rounds the second.
      sender.setBaseAddress(addresses[i % 2]);
      EXPECT_FALSE(sender.getBaseAddress().empty());
      std::this_thread::yield();
    }
  });
  for (auto& thread : threads) {
    thread.join();
  }
  isSending = false;
  switching.join();

  EXPECT_EQ(succeeded, senderCount * requestsEach);
  // 4 threads times 10 requests: a request lost or sent twice would move the sum from 40.
  EXPECT_EQ(first.requests().size() + second.requests().size(), static_cast<std::size_t>(senderCount * requestsEach));
}

}  // namespace
}  // namespace pryden::shared
