#include "scenemodel/RenderRequestBroker.h"

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "detail/RenderRequests.h"

namespace pryden::shared {
namespace {

using test::request;
using test::result;

// REST threads register, poll and fetch while a render thread delivers and finishes. Every thread
// also races to register one shared ticket: exactly one of them may win it.
TEST(RenderRequestBrokerConcurrencyTest, RegisterDeliverAndFetchFromManyThreads) {
  constexpr int restThreads = 6;
  constexpr std::uint64_t requestsPerThread = 40;
  constexpr std::uint64_t sharedTicket = 1'000'000;
  RenderRequestBroker broker;
  std::barrier start(restThreads + 1);
  std::barrier sharedRegistered(restThreads);
  std::atomic<int> sharedWins = 0;
  std::atomic<int> fetched = 0;
  // Counted on the helper threads, checked here.
  std::atomic<int> refused = 0;
  std::atomic<int> wrongResults = 0;
  std::atomic<bool> restDone = false;

  std::vector<std::thread> threads;
  for (int t = 0; t < restThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      if (broker.registerRequest(request(sharedTicket, {{1, 0}})) == sharedTicket) {
        ++sharedWins;
      }
      // No prune may drop the shared ticket before every thread has tried it.
      sharedRegistered.arrive_and_wait();
      for (std::uint64_t i = 1; i <= requestsPerThread; ++i) {
        const std::uint64_t ticket = static_cast<std::uint64_t>(t + 1) * 1000 + i;
        if (broker.registerRequest(request(ticket, {{1, 0}, {128, 3}})) != ticket) {
          ++refused;
        }
        broker.pruneRequests();
        (void)broker.getCompositionStatus(ticket, {{1, 0}});
        (void)broker.getCompositionStatus(ticket, {});
        if (const auto composition = broker.getRenderComposition(ticket - 1, {1, 0})) {
          wrongResults += composition->ticket == ticket - 1 ? 0 : 1;
          ++fetched;
        }
      }
    });
  }
  threads.emplace_back([&] {
    start.arrive_and_wait();
    std::uint64_t round = 0;
    while (!restDone.load() || round < 3) {
      for (int t = 0; t < restThreads; ++t) {
        for (std::uint64_t i = 1; i <= requestsPerThread; ++i) {
          const std::uint64_t ticket = static_cast<std::uint64_t>(t + 1) * 1000 + i;
          if (broker.hasRequest(ticket)) {
            broker.upsertRenderComposition(result(ticket, {1, 0}));
            broker.upsertRenderComposition(result(ticket, {128, 3}));
            broker.finishedRequest(ticket);
          }
        }
      }
      ++round;
    }
  });
  for (int t = 0; t < restThreads; ++t) {
    threads[t].join();
  }
  restDone = true;
  threads.back().join();

  EXPECT_EQ(sharedWins.load(), 1);
  EXPECT_EQ(refused.load(), 0) << "registrations of fresh tickets refused";
  EXPECT_EQ(wrongResults.load(), 0) << "fetches that answered another ticket";
  // Whatever the interleaving, a prune leaves no more than the recent tickets.
  broker.pruneRequests();
  int stored = 0;
  for (int t = 0; t < restThreads; ++t) {
    for (std::uint64_t i = 1; i <= requestsPerThread; ++i) {
      stored += broker.hasRequest(static_cast<std::uint64_t>(t + 1) * 1000 + i) ? 1 : 0;
    }
  }
  stored += broker.hasRequest(sharedTicket) ? 1 : 0;
  EXPECT_LE(stored, static_cast<int>(RenderRequestBroker::recentTicketCount));
}

}  // namespace
}  // namespace pryden::shared
